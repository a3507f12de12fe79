// The one way the layer shows a standard message box. Internal to lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

#include "Dialogs.h"

#include <QMessageBox>

namespace lp::detail {
// Programs break the lines of their messages with a carriage return alone (or
// CR LF); Qt's plain text breaks only at a line feed and would run the lines
// together, so every CR LF and every lone CR becomes one line feed.
String MessageText(const String &Text);

// The icon a box of the given type carries (none for mtCustom).
QMessageBox::Icon BoxIcon(TMsgDlgType Type);

// Shows a modal box titled Title with Text shown literally (never as markup,
// since a message may quote input) and the given Qt standard buttons (OK when
// none). Returns the modal result of the button pressed (mrOk, mrYes, ...;
// equal to MessageBox's IDOK, IDYES, ... numbers), or Dismissed when the box was
// closed without one.
TModalResult RunStandardBox(QMessageBox::Icon Icon, const String &Title, const String &Text,
                            QMessageBox::StandardButtons Buttons, TModalResult Dismissed);
} // namespace lp::detail
