// Opens every public header of the layer; HeaderEnd.h closes it.
//
// X11's headers define object-like macros whose names are also identifiers
// in Qt's headers and in the layer's (Bool, Status, None, KeyPress, KeyRelease, FocusIn, FocusOut,
// Expose, FontChange, CursorShape: QEvent names its types so),
// and Qt refuses to compile after some of them. So that a program may include
// <X11/Xlib.h> before the layer as well as after it, a public header sets
// those macros aside here, before its own includes, and HeaderEnd.h restores
// each as it was (defined or not) at its end: code after the layer's headers
// sees X11's macros unchanged. Pairs nest, so headers may include each other.
//
// No include guard: each public header includes this pair once per parse.
// Add a name here when a header starts to use another one that X11 defines.
#pragma push_macro("Bool")
#pragma push_macro("CursorShape")
#pragma push_macro("Expose")
#pragma push_macro("FocusIn")
#pragma push_macro("FocusOut")
#pragma push_macro("FontChange")
#pragma push_macro("KeyPress")
#pragma push_macro("KeyRelease")
#pragma push_macro("None")
#pragma push_macro("Status")
#undef Bool
#undef CursorShape
#undef Expose
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef KeyPress
#undef KeyRelease
#undef None
#undef Status
