// Xlib's headers before the layer's: its macros (Status, Bool, KeyPress,
// None...) must not break the layer's headers or Qt's under them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <lp/Form.h>
#include <lp/Screen.h>

#include "ScreenWidths.h"

using namespace lp;

int XServerScreenWidth() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return 0;
  // Xlib's Screen, a type; the layer's is lp::Screen, a variable.
  ::Screen *screen = DefaultScreenOfDisplay(display);
  XWindowAttributes root{};
  const Status got = XGetWindowAttributes(display, RootWindowOfScreen(screen), &root);
  XCloseDisplay(display);
  return got ? root.width : 0;
}
