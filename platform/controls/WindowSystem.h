// What the window system itself says about a top-level window, where Qt's
// own record may lag behind it.
#pragma once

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

} // namespace lp
