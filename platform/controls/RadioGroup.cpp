#include "RadioGroup.h"

#include "ScopedValue.h"
#include "SysUtils.h"
#include "detail/IndicatorStyle.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <algorithm>

namespace lp {

// ---------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(TComponent *AOwner) : TWinControl(AOwner), FGroupBox(new QGroupBox) {
  FClicksFromMouse = false;
  SetParentColor(true);
  SetNativeControl(FGroupBox);
  SetTabStop(true); // after the body exists: its focus policy follows
  ApplyFrameStyle();
  SetBounds(Left(), Top(), 185, 105);
}

void TRadioGroup::ApplyFrameStyle() {
  // The group frame: an etched line whose top runs through the
  // middle of the title, the title a few pixels from the left edge. Qt's own
  // styles put the title above the frame, which leaves no room in a group
  // only two text lines high.
  const int textHeight = QFontMetrics(Font()->Handle()).height();
  // With a style sheet of its own the box no longer follows its parent's
  // font: its title would take the application's, sized by the desktop's
  // font dpi, and grow into the first row.
  FGroupBox->setFont(Font()->Handle());
  FGroupBox->setStyleSheet(
      QStringLiteral("QGroupBox { border: 2px groove palette(mid); margin-top: %1px; }"
                     "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                     " left: 7px; padding: 0px 1px; }")
          .arg(textHeight / 2));
}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetItems(const QStringList &Value) {
  FItems = Value;
  FItemIndex = -1;
  BuildButtons();
}

void TRadioGroup::SetColumns(int Value) {
  Value = std::clamp(Value, 1, 16);
  if (FColumns == Value) return;
  FColumns = Value;
  ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int Value) {
  int count = static_cast<int>(FButtons.size());
  if (Value < -1) Value = -1;
  if (Value >= count) Value = count - 1;
  if (Value == FItemIndex) return;
  if (Value == -1) {
    // Clearing unchecks the selected button; an unchecked button is no click.
    FItemIndex = -1;
    CheckButton(-1);
    return;
  }
  // Checking another button behaves as the user's click on it.
  FItemIndex = Value;
  CheckButton(Value);
  Click();
}

void TRadioGroup::CheckButton(int Index) {
  const TScopedValue updating(FUpdating, true);
  for (int i = 0; i < static_cast<int>(FButtons.size()); ++i) {
    // The buttons are not auto-exclusive, so any of them may be unchecked and
    // "no selection" can be shown.
    FButtons[static_cast<std::size_t>(i)]->setChecked(i == Index);
  }
  FocusButton();
}

void TRadioGroup::FocusButton() {
  QRadioButton *target = nullptr;
  if (!FButtons.empty()) target = FButtons[static_cast<std::size_t>(std::max(0, FItemIndex))];
  const bool focused = Focused();
  FGroupBox->setFocusProxy(target);
  if (focused && target && !target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
}

void TRadioGroup::ButtonToggled(int Index, bool Checked) {
  if (FUpdating) return;
  if (!Checked) {
    // A click on the selected button would uncheck it (the buttons are not
    // auto-exclusive); the platform keeps it selected.
    if (Index == FItemIndex) CheckButton(Index);
    return;
  }
  if (Index == FItemIndex) return;
  FItemIndex = Index;
  CheckButton(Index);
  Click();
}

void TRadioGroup::BuildButtons() {
  FGroupBox->setFocusProxy(nullptr);
  for (QRadioButton *button : FButtons) delete button;
  FButtons.clear();
  for (int i = 0; i < FItems.size(); ++i) {
    auto *button = new QRadioButton(FItems[i], FGroupBox);
    button->setAutoExclusive(false);
    // The group is one stop of the keyboard order and its focus sits on the
    // chosen button (FocusButton), where the style draws the focus mark; its
    // arrow keys move the selection (KeyDown). A click focuses the button.
    button->setFocusPolicy(Qt::ClickFocus);
    button->installEventFilter(this);
    // Columns are narrow (a fifth of the group): the text sits close to the
    // circle so that captions are not cut off.
    button->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
    // A circle in proportion to the text at any font dpi.
    button->setStyle(detail::IndicatorStyle());
    // A widget with a style sheet of its own no longer follows its parent's
    // font, so the group's font is given to each item.
    button->setFont(Font()->Handle());
    QObject::connect(button, &QRadioButton::toggled, this, [this, i](bool checked) {
      CallGuarded(this, [&] { ButtonToggled(i, checked); });
    });
    button->show();
    FButtons.push_back(button);
  }
  CheckButton(FItemIndex);
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  // Columns of equal width inside a 5-pixel frame margin on each side; the
  // rows share the height below the title.
  int count = static_cast<int>(FButtons.size());
  int perColumn = (count + FColumns - 1) / FColumns;
  int buttonWidth = (FGroupBox->width() - 10) / FColumns;
  int textHeight = QFontMetrics(Font()->Handle()).height();
  int spare = std::max(0, FGroupBox->height() - textHeight - 5);
  int buttonHeight = spare / perColumn;
  int topMargin = textHeight + 1 + (spare % perColumn) / 2;
  for (int i = 0; i < count; ++i) {
    FButtons[static_cast<std::size_t>(i)]->setGeometry((i / perColumn) * buttonWidth + 8,
                                                       (i % perColumn) * buttonHeight + topMargin,
                                                       buttonWidth, buttonHeight);
  }
}

void TRadioGroup::KeyDown(Word &Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const int count = static_cast<int>(FButtons.size());
  if (count == 0) return;
  int step = 0;
  if (Key == VK_LEFT || Key == VK_UP)
    step = -1;
  else if (Key == VK_RIGHT || Key == VK_DOWN)
    step = 1;
  else
    return;
  Key = 0;
  // As a click on the neighbouring button: a changed selection raises OnClick.
  SetItemIndex(FItemIndex < 0 ? 0 : std::clamp(FItemIndex + step, 0, count - 1));
}

void TRadioGroup::TextChanged() {
  TWinControl::TextChanged();
  FGroupBox->setTitle(Caption());
}

void TRadioGroup::ColorChanged() {
  TWinControl::ColorChanged();
  // A style sheet fixes the palettes of the items when it is applied; a
  // colour that changed later (a new desktop theme) reaches them only
  // through a fresh one.
  ApplyFrameStyle();
}

void TRadioGroup::FontChanged() {
  TWinControl::FontChanged();
  for (QRadioButton *button : FButtons) button->setFont(Font()->Handle());
  ApplyFrameStyle();
  ArrangeButtons();
}

void TRadioGroup::Resize() {
  TWinControl::Resize();
  ArrangeButtons();
}

} // namespace lp
