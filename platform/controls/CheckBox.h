// TCheckBox: a box with a caption that is ticked or not.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

class QCheckBox;

namespace lp {

// A check box over a native Qt check box. Caption marks its access key with
// "&". OnClick runs whenever Checked changes, whether the user toggled the
// box (mouse or Space) or code set Checked to the other value; setting
// Checked to the value it has raises nothing. So a handler attached after
// Checked was set sees no call for it.
class TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TComponent *AOwner);
  ~TCheckBox() override;

  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);

protected:
  void TextChanged() override;
  void EnabledChanged() override;

private:
  QCheckBox *FBox; // the native body, owned by the widget tree
  bool FChecked = false;
};

} // namespace lp

#include "HeaderEnd.h"
