// Closes a public header of the layer: gives back the macros HeaderBegin.h
// set aside (see there). No include guard, like its partner.
#pragma pop_macro("Status")
#pragma pop_macro("KeyPress")
#pragma pop_macro("CursorShape")
#pragma pop_macro("Bool")
