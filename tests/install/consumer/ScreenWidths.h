// The screen's width seen from both sides of calendarviewer: the X server's
// (XlibFirst.cpp) and the layer's (XlibAfter.cpp).
#pragma once

// The width of the default screen as the X server reports it, or 0 when no
// X display can be opened.
int XServerScreenWidth();

// lp::Screen->Width(): the width of the screen the layer shows forms on.
// Needs a TApplication.
int LayerScreenWidth();
