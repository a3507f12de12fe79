// TScreenCanvas: drawing over the whole screen, above every window of every
// program, outside any paint handler.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"

namespace lp {

// A canvas on the whole screen, in screen coordinates. Create one around a
// drawing step and delete it afterwards; what it drew stays on the screen
// after it is gone, so one canvas need not live as long as its outline.
//
// Only the focus rectangle can be drawn: DrawFocusRect shows a dotted outline
// (alternate dark and light pixels, visible on any background) along the
// inside of Rect, above all windows, taking no input; drawing the same
// rectangle again removes it and leaves the screen as it was, since the
// outline is never painted into any window. Outlines at other places are
// independent: each shows until it is drawn a second time. An empty
// rectangle draws nothing. Works without a running event loop; needs a
// QApplication (without one it draws nothing).
//
// Each outline is four frameless, input-transparent windows one pixel
// thick, one per side, that the window manager does not handle, so the
// windows below are never repainted by our drawing and no trail is left
// (and no window system need know window shapes). An outline removed and
// another drawn with the same canvas (a drag moving its outline) share
// these windows, which are only moved. On an X server the windows are the
// server's own, their dots a tiled background the server fills in itself,
// so moving an outline costs the program neither painting nor waiting;
// elsewhere, and on scaled screens, they are Qt windows.
class TScreenCanvas : public TObject {
public:
  TScreenCanvas();
  ~TScreenCanvas() override;

  void DrawFocusRect(const TRect &Rect);
};

// The outlines shown now, in the order they were drawn (for diagnostics and
// tests).
std::vector<TRect> ScreenOutlines();

} // namespace lp

#include "HeaderEnd.h"
