#include "ComboBox.h"

#include "ScopedValue.h"
#include "SysUtils.h"

#include <QComboBox>
#include <QLineEdit>

namespace lp {

namespace {

// The font colour reaches a hosted widget's palette for every colour group;
// a disabled list must still show its text greyed.
void GreyWhenDisabled(QWidget *widget) {
  QPalette pal = widget->palette();
  const QColor grey = ColorToQColor(clGrayText);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
    pal.setColor(QPalette::Disabled, role, grey);
  widget->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent *AOwner) : TWinControl(AOwner), FCombo(new QComboBox) {
  FClicksFromMouse = false;
  SetColor(clWindow);
  FCombo->setEditable(true);
  FCombo->setInsertPolicy(QComboBox::NoInsert);
  SetNativeControl(FCombo);
  SetTabStop(true); // after the body exists: its focus policy follows
  GreyWhenDisabled(FCombo);
  SetBounds(Left(), Top(), 145, 21);
  // activated is raised for a user's choice only, never for a change made
  // from code, which is what keeps SetItemIndex silent.
  QObject::connect(FCombo, &QComboBox::activated, this, [this](int) {
    CallGuarded(this, [this] {
      SyncText();
      Click();
      Change();
    });
  });
  WatchTyping();
}

void TComboBox::WatchTyping() {
  // Only what the user types into the edit field: a choice from the list
  // also rewrites the edit text, and must raise OnChange once, after OnClick.
  if (QLineEdit *edit = FCombo->lineEdit()) {
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString &) {
      if (FSyncing || FStyle != csDropDown) return;
      CallGuarded(this, [this] {
        SyncText();
        Change();
      });
    });
  }
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  {
    const TScopedValue syncing(FSyncing, true);
    FCombo->setEditable(Value == csDropDown);
    if (Value == csDropDown) {
      FCombo->setInsertPolicy(QComboBox::NoInsert);
      WatchTyping();
    }
  }
  SyncText();
}

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < FCombo->count(); ++i) items << FCombo->itemText(i);
  return items;
}

void TComboBox::SetItems(const QStringList &Value) {
  {
    const TScopedValue syncing(FSyncing, true);
    FCombo->clear();
    FCombo->addItems(Value);
    FCombo->setCurrentIndex(-1);
  }
  SyncText();
}

int TComboBox::ItemIndex() const {
  return FCombo->currentIndex();
}

void TComboBox::SetItemIndex(int Value) {
  if (Value < 0 || Value >= FCombo->count()) Value = -1;
  if (Value == FCombo->currentIndex()) return;
  {
    const TScopedValue syncing(FSyncing, true);
    FCombo->setCurrentIndex(Value);
  }
  SyncText();
}

void TComboBox::Change() {
  Fire(OnChange, this);
}

void TComboBox::FontChanged() {
  TWinControl::FontChanged();
  GreyWhenDisabled(FCombo);
}

void TComboBox::SyncText() {
  String text = FCombo->isEditable()
                    ? FCombo->currentText()
                    : (FCombo->currentIndex() >= 0 ? FCombo->currentText() : String());
  if (text == Text()) return;
  const TScopedValue syncing(FSyncing, true);
  SetText(text);
}

void TComboBox::TextChanged() {
  TWinControl::TextChanged();
  if (FSyncing) return;
  // Text written from code: select the item that matches it, or (csDropDown)
  // show it as typed text.
  const TScopedValue syncing(FSyncing, true);
  int index = FCombo->findText(Text(), Qt::MatchFixedString);
  if (index >= 0)
    FCombo->setCurrentIndex(index);
  else if (FStyle == csDropDown)
    FCombo->setEditText(Text());
  else
    FCombo->setCurrentIndex(-1);
}

} // namespace lp
