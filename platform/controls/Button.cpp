#include "Button.h"

#include "Form.h"

#include <QPushButton>

namespace lp {

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner), FButton(new QPushButton) {
  // The click comes from the native button (mouse release inside it, Space),
  // not from our own mouse handling.
  FClicksFromMouse = false;
  SetNativeControl(FButton);
  QObject::connect(FButton, &QPushButton::clicked, FButton,
                   [this] { CallGuarded(this, [this] { Click(); }); });
  SetTabStop(true);
  SetColor(clBtnFace);
  SetBounds(0, 0, 75, 25);
}

TButton::~TButton() = default;

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  FButton->setDefault(Value);
}

void TButton::Click() {
  if (FModalResult != mrNone) {
    if (TCustomForm *form = GetParentForm()) form->SetModalResult(FModalResult);
  }
  TWinControl::Click();
}

void TButton::TextChanged() {
  FButton->setText(Text());
}

void TButton::EnabledChanged() {
  FButton->setEnabled(Enabled());
}

} // namespace lp
