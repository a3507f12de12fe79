// The layer's headers before Xlib's: the layer's names, brought in by the
// using-directive (lp::Screen, a variable), must not clash with Xlib's global
// ones (Screen, a type).
#include <lp/Application.h>
#include <lp/Screen.h>

#include <X11/Xlib.h>

#include "ScreenWidths.h"

using namespace lp;

int LayerScreenWidth() {
  // Unqualified, Screen would name both Xlib's type and the layer's variable.
  return lp::Screen ? lp::Screen->Width() : 0;
}
