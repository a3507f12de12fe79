// Translation of Qt's input state into the layer's key codes and shift
// sets. Internal to lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

#include "Controls.h"

class QKeyEvent;

namespace lp::detail {
// The virtual key code of a key event (0 when the key has none).
Word VirtualKey(const QKeyEvent *Event);
// The shift set of keyboard modifiers and mouse buttons.
TShiftState ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
} // namespace lp::detail
