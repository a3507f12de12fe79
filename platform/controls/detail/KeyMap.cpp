/*
 * Turns Qt key events into virtual key codes, by offset arithmetic for letters, digits and
 * function keys and by a switch for the rest, and packs modifiers and mouse buttons into one bit
 * set.
 */
#include "detail/KeyMap.h"

#include <QKeyEvent>

namespace lp::detail {

// Event must not be null. Shift, Ctrl and Alt held with a key leave no trace in the code;
// ShiftState reports them.
Word VirtualKey(const QKeyEvent *Event) {
  const int key = Event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Word>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    // Qt gives keypad and top-row digits the same key, so only this modifier separates them: 5
    // becomes VK_NUMPAD0 + 5 or '5'.
    if (Event->modifiers() & Qt::KeypadModifier)
      return static_cast<Word>(VK_NUMPAD0 + (key - Qt::Key_0));
    return static_cast<Word>('0' + (key - Qt::Key_0));
  }
  // F5 becomes VK_F1 + 4; Qt's F25 and above pass this test and end as 0.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<Word>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
  // Qt reports Shift+Tab as Backtab.
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Pause:
    return VK_PAUSE;
  case Qt::Key_CapsLock:
    return VK_CAPITAL;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  case Qt::Key_Asterisk:
    return VK_MULTIPLY;
  case Qt::Key_Plus:
    return VK_ADD;
  case Qt::Key_Minus:
    return VK_SUBTRACT;
  case Qt::Key_Slash:
    return VK_DIVIDE;
  case Qt::Key_Menu:
    return VK_APPS;
  default:
    return 0;
  }
}

TShiftState ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  // Ctrl with the left button gives ssCtrl | ssLeft; other modifiers and buttons, such as Meta,
  // are dropped.
  TShiftState s = 0;
  if (Modifiers & Qt::ShiftModifier) s |= ssShift;
  if (Modifiers & Qt::AltModifier) s |= ssAlt;
  if (Modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (Buttons & Qt::LeftButton) s |= ssLeft;
  if (Buttons & Qt::RightButton) s |= ssRight;
  if (Buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

} // namespace lp::detail
