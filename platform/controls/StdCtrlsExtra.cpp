/*
 * Implements a text label drawn on its own canvas and a combo box that hosts a QComboBox. The
 * label's setters and change hooks lead to AdjustBounds for size, UpdateAccessKey for the Alt
 * shortcut and Invalidate for a repaint. The combo box's text lives both in the control and in the
 * Qt widget: SyncText copies it from the widget, TextChanged copies it to the widget. FSyncing is
 * set during these copies so that one direction does not set off the other.
 */
#include "StdCtrlsExtra.h"

#include "SysUtils.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

namespace {

// The font colour reaches a hosted widget's palette for every colour group;
// a disabled list must still show its text greyed.
void GreyWhenDisabled(QWidget *widget) {
  // Starts from the widget's present palette, so the active and inactive colours stay as they are.
  QPalette pal = widget->palette();
  const QColor grey = ColorToQColor(clGrayText);
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
    pal.setColor(QPalette::Disabled, role, grey);
  widget->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetParentColor(true);
  SetBounds(Left(), Top(), 65, 13);
}

TLabel::~TLabel() {
  // Drop the free-notification link while this object is still a TLabel.
  SetFocusControl(nullptr);
}

// The old control's notification link goes before the new one is made, so the label is linked to
// one focus control at a time.
void TLabel::SetFocusControl(TWinControl *Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) RemoveFreeNotification(FFocusControl);
  FFocusControl = Value;
  if (FFocusControl) FreeNotification(FFocusControl);
}

void TLabel::Notification(TComponent *AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // The focus control can be destroyed before the label; clearing the pointer here keeps
  // AccessKeyPressed from using a dead object.
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  // A transparent label shows what its parent painted below it.
  setAttribute(Qt::WA_NoSystemBackground, Value);
  setAutoFillBackground(!Value);
  Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

// Turning this off makes the ampersand an ordinary drawn character, so the shortcut, the measured
// size and the picture change together.
void TLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  UpdateAccessKey();
  AdjustBounds();
  Invalidate();
}

// Paint and AdjustBounds share these flags, so the text is measured by the rules it is drawn with.
// FAlignment indexes the table directly: its order must follow the enumerators of TAlignment.
unsigned TLabel::DrawTextFlags() const {
  static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  unsigned flags = DT_EXPANDTABS | alignments[FAlignment];
  if (FWordWrap) flags |= DT_WORDBREAK;
  if (!FShowAccelChar) flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::Paint() {
  TCanvas *canvas = Canvas();
  TRect r = ClientRect();
  if (!FTransparent) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  canvas->Brush()->SetStyle(bsClear);
  canvas->SetFont(*Font());
  // Comes after SetFont, which would otherwise put the label's own font colour back over the grey.
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  DrawText(canvas, Caption(), r, DrawTextFlags());
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustBounds does nothing while the label is loading, so the size is worked out here once the
  // properties are in.
  AdjustBounds();
}

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  UpdateAccessKey();
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
  Invalidate();
}

void TLabel::ColorChanged() {
  TGraphicControl::ColorChanged();
  // A colour change turns Qt's background fill back on; a transparent label
  // must keep showing its parent.
  if (FTransparent) setAutoFillBackground(false);
}

void TLabel::EnabledChanged() {
  TGraphicControl::EnabledChanged();
  Invalidate();
}

void TLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  TCanvas measure;
  measure.SetFont(*Font());
  // With WordWrap the present width is the limit to wrap at; without it the measuring starts from
  // zero width.
  TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
  // An empty caption is measured as one space, so the label keeps the height of a text line.
  String text = Caption().isEmpty() ? String(" ") : Caption();
  DrawText(&measure, text, r, DrawTextFlags() | DT_CALCRECT);
  int x = Left();
  // Keeps the right edge in place: with Left 100, Width 65 and a new text width of 40, x becomes
  // 125 and the edge stays at 165.
  if (FAlignment == taRightJustify) x = Left() + Width() - r.Width();
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TLabel::UpdateAccessKey() {
  // A caption such as "&Name" yields Alt+N; one without a mnemonic yields an empty sequence, which
  // removes the shortcut.
  QKeySequence key = FShowAccelChar ? QKeySequence::mnemonic(Caption()) : QKeySequence();
  if (key.isEmpty()) {
    delete FAccessKey;
    FAccessKey = nullptr;
    return;
  }
  if (!FAccessKey) {
    FAccessKey = new QShortcut(this);
    FAccessKey->setContext(Qt::WindowShortcut);
    QObject::connect(FAccessKey, &QShortcut::activated, this,
                     [this] { CallGuarded(this, [this] { AccessKeyPressed(); }); });
  }
  FAccessKey->setKey(key);
}

void TLabel::AccessKeyPressed() {
  // SetFocus throws for a disabled or invisible control, so CanFocus is asked first and the key
  // then does nothing.
  if (FFocusControl && FFocusControl->CanFocus()) FFocusControl->SetFocus();
}

// ---------------------------------------------------------------------------
// TComboBox

TComboBox::TComboBox(TComponent *AOwner) : TWinControl(AOwner), FCombo(new QComboBox) {
  FClicksFromMouse = false;
  SetColor(clWindow);
  FCombo->setEditable(true);
  // Qt would otherwise add typed text to the list when Return is pressed.
  FCombo->setInsertPolicy(QComboBox::NoInsert);
  // Must follow setEditable: the line edit has to exist by now to get the event filter that
  // SetNativeControl installs on inner widgets.
  SetNativeControl(FCombo);
  SetTabStop(true); // after the body exists: its focus policy follows
  GreyWhenDisabled(FCombo);
  SetBounds(Left(), Top(), 145, 21);
  // activated is raised for a user's choice only, never for a change made
  // from code, which is what keeps SetItemIndex silent.
  QObject::connect(FCombo, &QComboBox::activated, this, [this](int) {
    CallGuarded(this, [this] {
      // Text is brought up to date first, so the OnChange handler reads the new choice.
      SyncText();
      Click();
      Change();
    });
  });
  QObject::connect(FCombo, &QComboBox::editTextChanged, this, [this](const QString &) {
    // Lets through only edits made in csDropDown style while the line edit has the focus, and none
    // that happen during a copy.
    if (FSyncing || FStyle != csDropDown || !FCombo->lineEdit() || !FCombo->lineEdit()->hasFocus())
      return;
    CallGuarded(this, [this] {
      SyncText();
      Change();
    });
  });
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  // Switching editable creates or removes the line edit; text signals from that are ignored and
  // SyncText settles the result afterwards.
  FSyncing = true;
  FCombo->setEditable(Value == csDropDown);
  if (Value == csDropDown) FCombo->setInsertPolicy(QComboBox::NoInsert);
  FSyncing = false;
  SyncText();
}

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < FCombo->count(); ++i) items << FCombo->itemText(i);
  return items;
}

void TComboBox::SetItems(const QStringList &Value) {
  FSyncing = true;
  FCombo->clear();
  FCombo->addItems(Value);
  // Qt selects the first item when an empty list is filled; this returns to no selection.
  FCombo->setCurrentIndex(-1);
  FSyncing = false;
  SyncText();
}

int TComboBox::ItemIndex() const {
  return FCombo->currentIndex();
}

void TComboBox::SetItemIndex(int Value) {
  // Any index outside the list means no selection: with three items, both 3 and -5 become -1.
  if (Value < 0 || Value >= FCombo->count()) Value = -1;
  if (Value == FCombo->currentIndex()) return;
  FSyncing = true;
  FCombo->setCurrentIndex(Value);
  FSyncing = false;
  SyncText();
}

void TComboBox::Change() {
  Fire(OnChange, this);
}

void TComboBox::FontChanged() {
  TWinControl::FontChanged();
  // Runs after the base class, so the disabled greys win over what the new font put in the
  // palette.
  GreyWhenDisabled(FCombo);
}

void TComboBox::SyncText() {
  String text = FCombo->isEditable()
                    ? FCombo->currentText()
                    : (FCombo->currentIndex() >= 0 ? FCombo->currentText() : String());
  if (text == Text()) return;
  // SetText leads back to TextChanged, which must not write the same text into the widget again.
  FSyncing = true;
  SetText(text);
  FSyncing = false;
}

void TComboBox::TextChanged() {
  TWinControl::TextChanged();
  if (FSyncing) return;
  // Text written from code: select the item that matches it, or (csDropDown)
  // show it as typed text.
  FSyncing = true;
  // MatchFixedString ignores case, so "red" finds an item "Red"; -1 means no match.
  int index = FCombo->findText(Text(), Qt::MatchFixedString);
  if (index >= 0)
    FCombo->setCurrentIndex(index);
  else if (FStyle == csDropDown)
    FCombo->setEditText(Text());
  else
    FCombo->setCurrentIndex(-1);
  FSyncing = false;
}
