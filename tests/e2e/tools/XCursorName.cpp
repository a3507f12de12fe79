// lp_xcursor: prints the cursor the X server shows now, as
// "name=<name> hot=<x>,<y> size=<w>x<h>" (name empty for a cursor made
// without one). The end-to-end tests read the program's cursor with it:
// screenshots never hold the pointer.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdio>

int main() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "lp_xcursor: cannot open the display\n");
    return 2;
  }
  int eventBase = 0, errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "lp_xcursor: the X server has no XFIXES extension\n");
    XCloseDisplay(display);
    return 2;
  }
  XFixesCursorImage *cursor = XFixesGetCursorImage(display);
  if (!cursor) {
    XCloseDisplay(display);
    return 2;
  }
  std::printf("name=%s hot=%d,%d size=%dx%d\n", cursor->name ? cursor->name : "", cursor->xhot,
              cursor->yhot, cursor->width, cursor->height);
  XFree(cursor);
  XCloseDisplay(display);
  return 0;
}
