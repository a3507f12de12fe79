// Standard controls: the push button.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

class QPushButton;

namespace lp {

// A push button (a native Qt button hosted by the control). Caption marks
// its access key with "&" ("&&" for a literal "&"). A click raises OnClick
// after giving the form the button's ModalResult when that is not mrNone.
class TButton : public TWinControl {
public:
  explicit TButton(TComponent *AOwner);
  ~TButton() override;

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // Return clicks the Default button of the form, Escape the Cancel button,
  // when no control used the key.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }

  // Clicks the button as the user would.
  void Click() override;

protected:
  void TextChanged() override;
  void EnabledChanged() override;

private:
  QPushButton *FButton;
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
};

} // namespace lp

#include "HeaderEnd.h"
