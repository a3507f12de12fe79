// The standard message boxes.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

namespace lp {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
};
// A set of TMsgDlgBtn bits.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The information box: Msg with one OK button, titled with the application's
// title (the program's file name when there is no TApplication). Msg is shown
// literally, never as markup. Returns when the user closed it.
void ShowMessage(const String &Msg);
// A message box of the given type with the given buttons; returns the
// button's modal result (mrYes, mrOk, ...; mrCancel when closed otherwise).
TModalResult MessageDlg(const String &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                        int HelpCtx = 0);
// Asks for one line of text in a modal box titled ACaption, with the label
// APrompt and Value as the text to start from (selected, so typing replaces
// it). Returns true and the text in Value when the user pressed OK; false, with
// Value unchanged, when the box was cancelled or closed.
bool InputQuery(const String &ACaption, const String &APrompt, String &Value);

} // namespace lp

#include "HeaderEnd.h"
