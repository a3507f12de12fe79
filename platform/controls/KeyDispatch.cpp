// Keys: the focused control's key handlers, the form's preview, a typed
// character that a handler changed replayed to the native widget, and the
// dialog keys.
#include "Controls.h"

#include "Form.h"
#include "ScopedValue.h"
#include "detail/KeyMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace lp {

using lp::detail::ShiftState;
using lp::detail::VirtualKey;

namespace {
// Set while a key event that OnKeyPress changed is replayed to the native
// widget, so that the replay does not run the handlers again.
bool gReplayingKey = false;

// Whether a key press types a character that OnKeyPress sees. With Ctrl only
// the control characters count (Ctrl+A types 1 ... Ctrl+Z 26, Ctrl+[ Escape),
// so an edit can tell a paste (Ctrl+V, 22) from a letter; with Alt alone the
// key picks a menu item and types nothing. Characters beyond Latin-1 have no
// place in the 8-bit character the handlers take.
bool IsTypedCharacter(const QKeyEvent *Event) {
  const QString text = Event->text();
  if (text.size() != 1 || text[0].unicode() >= 256) return false;
  const Qt::KeyboardModifiers mods = Event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  // Some keyboards report AltGr as Ctrl+Alt; the character it gives is typed.
  if (ctrl && alt) return text[0].isPrint();
  if (ctrl) return text[0].unicode() < 32;
  return !alt;
}

// Alt with a printable character: no handler sees it as typed, so the native
// widget must not type it either (a data-aware edit would change its text
// without its record going into editing).
bool IsAltCharacter(const QKeyEvent *Event) {
  const QString text = Event->text();
  const Qt::KeyboardModifiers mods = Event->modifiers();
  return text.size() == 1 && text[0].isPrint() && (mods & Qt::AltModifier) &&
         !(mods & Qt::ControlModifier);
}
} // namespace

bool TWinControl::DispatchKey(QEvent *Event, QWidget *Target) {
  if (gReplayingKey) return false;
  // Keys go to the focused control only; Qt hands an unused key on to the
  // parents, whose handlers must not see it again.
  // A window without a focused control gets its keys itself.
  QWidget *focus = QApplication::focusWidget();
  if (Target != focus && !(focus == nullptr && Target->isWindow())) return false;
  auto *ke = static_cast<QKeyEvent *>(Event);
  Word key = VirtualKey(ke);
  const TShiftState shift = ShiftState(ke->modifiers(), Qt::NoButton);
  TCustomForm *parentForm = GetParentForm();
  TWinControl *form = parentForm;
  TWinControl *preview = parentForm && form != this && parentForm->KeyPreview() ? form : nullptr;
  QPointer<QWidget> alive(this);
  QPointer<QWidget> previewAlive(preview);

  if (Event->type() == QEvent::KeyRelease) {
    if (key == 0) return false;
    if (preview) preview->KeyUp(key, shift);
    if (key != 0 && alive) KeyUp(key, shift);
    return key == 0;
  }

  if (key != 0) {
    if (preview) preview->KeyDown(key, shift);
    if (key != 0 && alive) KeyDown(key, shift);
    if (key == 0 || !alive) return true;
  }

  if (IsTypedCharacter(ke)) {
    const QString text = ke->text();
    const char original = static_cast<char>(text[0].unicode());
    char ch = original;
    if (preview && previewAlive) preview->KeyPress(ch);
    if (ch != 0 && alive) KeyPress(ch);
    if (ch == 0 || !alive) return true;
    if (ch != original) {
      if (Target != this) {
        // The new character alone, as typed text: held Ctrl or Alt would make
        // the native widget refuse to insert it.
        QKeyEvent replay(QEvent::KeyPress, 0, Qt::NoModifier,
                         QString(QChar(static_cast<unsigned char>(ch))));
        TScopedValue replaying(gReplayingKey, true);
        QCoreApplication::sendEvent(Target, &replay);
      }
      return true;
    }
  }

  if (IsAltCharacter(ke)) return true;

  if (PopupKey(ke)) return true;

  if (form && (key == VK_RETURN || key == VK_ESCAPE)) {
    const bool wantsReturn = key == VK_RETURN && (qobject_cast<QTextEdit *>(Target) ||
                                                  qobject_cast<QPlainTextEdit *>(Target));
    if (!wantsReturn && form->DialogKey(key, shift)) return true;
  }
  return false;
}

} // namespace lp
