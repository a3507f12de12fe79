// Closes a public header of the layer: gives back the macros HeaderBegin.h
// set aside (see there). No include guard, like its partner.
#pragma pop_macro("Bool")
#pragma pop_macro("CursorShape")
#pragma pop_macro("Expose")
#pragma pop_macro("FocusIn")
#pragma pop_macro("FocusOut")
#pragma pop_macro("FontChange")
#pragma pop_macro("KeyPress")
#pragma pop_macro("KeyRelease")
#pragma pop_macro("None")
#pragma pop_macro("Status")
