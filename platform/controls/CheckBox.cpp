#include "CheckBox.h"

#include "SysUtils.h"
#include "detail/IndicatorStyle.h"

#include <QCheckBox>

namespace lp {

TCheckBox::TCheckBox(TComponent *AOwner) : TWinControl(AOwner), FBox(new QCheckBox) {
  // Clicks come from the box's own state change, never from our mouse rule:
  // the user's toggle and a change from code raise OnClick the same way.
  FClicksFromMouse = false;
  // A box in proportion to the text at any font dpi.
  FBox->setStyle(detail::IndicatorStyle());
  SetNativeControl(FBox);
  SetTabStop(true);
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 97, 17);
  QObject::connect(FBox, &QCheckBox::toggled, FBox, [this](bool on) {
    FChecked = on;
    CallGuarded(this, [this] { Click(); });
  });
}

TCheckBox::~TCheckBox() = default;

void TCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  // The box's toggled signal stores the value and raises OnClick; an
  // exception of the handler goes to the error box, as for a user's click.
  FBox->setChecked(Value);
}

void TCheckBox::TextChanged() {
  FBox->setText(Text());
}

void TCheckBox::EnabledChanged() {
  FBox->setEnabled(Enabled());
}

} // namespace lp
