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

using lp::detail::ShiftState;
using lp::detail::VirtualKey;

namespace {
// Set while a key event that OnKeyPress changed is replayed to the native
// widget, so that the replay does not run the handlers again.
bool gReplayingKey = false;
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

  const QString text = ke->text();
  if (text.size() == 1 && text[0].unicode() < 256 && !(ke->modifiers() & Qt::ControlModifier)) {
    const char original = static_cast<char>(text[0].unicode());
    char ch = original;
    if (preview && previewAlive) preview->KeyPress(ch);
    if (ch != 0 && alive) KeyPress(ch);
    if (ch == 0 || !alive) return true;
    if (ch != original) {
      if (Target != this) {
        QKeyEvent replay(QEvent::KeyPress, 0, ke->modifiers(),
                         QString(QChar(static_cast<unsigned char>(ch))));
        TScopedValue replaying(gReplayingKey, true);
        QCoreApplication::sendEvent(Target, &replay);
      }
      return true;
    }
  }

  if (form && (key == VK_RETURN || key == VK_ESCAPE)) {
    const bool wantsReturn = key == VK_RETURN && (qobject_cast<QTextEdit *>(Target) ||
                                                  qobject_cast<QPlainTextEdit *>(Target));
    if (!wantsReturn && form->DialogKey(key, shift)) return true;
  }
  return false;
}
