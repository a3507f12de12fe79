// What the window system itself says about a top-level window, where Qt's
// own record may lag behind it.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"

class QWidget;

namespace lp {

// The outer frame of Window's top-level window on the screen (decorations
// included), as the window system reports it at this moment. Qt records a
// window's place from the notifications it has handled so far; after a hide,
// a show and a move in quick succession that record was seen at (0, 0) while
// the window stood elsewhere, so code that must not lose a window asks here.
// On X11 this is a round trip to the server; elsewhere (Wayland, offscreen)
// it is Qt's own frame geometry. Window null or not shown: an empty rect.
TRect ReportedFrameRect(const QWidget *Window);

// Asks the window system to put the frameless top-level Window with its
// top-left corner at (X, Y), even where Qt's record already has it there.
// That record can be stale: a window manager that frames a re-shown window
// at the screen's origin before moving the frame to its place lets Qt read
// the origin as the window's place, and Qt then drops a later move there as
// no change. Call it after giving Qt the same place (SetBounds), while the
// window is hidden (before it shows: the window manager maps it there) or
// shown. On X11 a request to the server; elsewhere nothing (Qt's own move
// stands). Window null or without a native window: nothing.
void PlaceNativeWindow(QWidget *Window, int X, int Y);

} // namespace lp

#include "HeaderEnd.h"
