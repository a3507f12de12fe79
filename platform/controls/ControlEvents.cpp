// The one forwarding point from Qt to the layer: Qt events become the
// protected virtuals (mouse, paint, resize, focus, hints, popup menus).
#include "Controls.h"

#include "Form.h"
#include "SysUtils.h"
#include "detail/KeyMap.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolTip>

namespace lp {

using lp::detail::ShiftState;

bool TControl::event(QEvent *Event) {
  if (IsDestroying()) return QWidget::event(Event);
  bool handled = false;
  try {
    handled = DispatchEvent(Event, this);
  } catch (...) {
    lp::HandleException(this);
    return true;
  }
  return handled || QWidget::event(Event);
}

bool TControl::eventFilter(QObject *Watched, QEvent *Event) {
  if (IsDestroying() || !Watched->isWidgetType()) return false;
  try {
    return DispatchEvent(Event, static_cast<QWidget *>(Watched));
  } catch (...) {
    lp::HandleException(this);
    return true;
  }
}

namespace {
bool ToMouseButton(Qt::MouseButton b, TMouseButton &out) {
  switch (b) {
  case Qt::LeftButton:
    out = mbLeft;
    return true;
  case Qt::RightButton:
    out = mbRight;
    return true;
  case Qt::MiddleButton:
    out = mbMiddle;
    return true;
  default:
    return false;
  }
}
} // namespace

bool TControl::DispatchMouse(QEvent *Event, QWidget *Target) {
  auto *me = static_cast<QMouseEvent *>(Event);
  QPoint pos = me->position().toPoint();
  if (Target != this) pos = Target->mapTo(this, pos);
  const int inset = BorderInset();
  const int x = pos.x() - inset, y = pos.y() - inset;
  TShiftState shift = ShiftState(me->modifiers(), me->buttons());
  // Consumed only for our own widget: a hosted native widget still needs
  // its mouse input.
  const bool consume = Target == this;
  QPointer<QWidget> alive(this);
  TMouseButton button;
  switch (Event->type()) {
  case QEvent::MouseButtonPress:
    if (!ToMouseButton(me->button(), button)) return false;
    FMousePressed = button == mbLeft;
    FDoubleClicked = false;
    MouseDown(button, shift, x, y);
    return consume;
  case QEvent::MouseButtonDblClick:
    if (!ToMouseButton(me->button(), button)) return false;
    FDoubleClicked = true;
    if (button == mbLeft) DblClick();
    if (alive) MouseDown(button, shift | ssDouble, x, y);
    return consume;
  case QEvent::MouseButtonRelease: {
    if (!ToMouseButton(me->button(), button)) return false;
    // The shift set holds the buttons still held: not the one released.
    const bool click = button == mbLeft && FMousePressed && !FDoubleClicked && FClicksFromMouse &&
                       rect().contains(pos);
    FMousePressed = false;
    MouseUp(button, shift, x, y);
    if (click && alive) Click();
    return consume;
  }
  case QEvent::MouseMove:
    MouseMove(shift, x, y);
    return consume;
  default:
    return false;
  }
}

bool TControl::PopupKey(QKeyEvent *Event) {
  const Qt::KeyboardModifiers mods =
      Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool popupKey = (Event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                        (Event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
  if (!popupKey) return false;
  QWidget *focus = QApplication::focusWidget();
  if (!focus || !(focus == this || isAncestorOf(focus))) focus = this;
  const QPoint at = focus->rect().center();
  const QPoint global = focus->mapToGlobal(at);
  // The nearest menu outward from the focus: a control's own, or the editing
  // menu of a text box that has none of its own, or its containers' menu.
  for (QWidget *w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (auto *c = dynamic_cast<TControl *>(w)) {
      if (!c->FPopupMenu) continue;
      c->FPopupMenu->SetPopupComponent(c);
      c->FPopupMenu->Popup(global.x(), global.y());
      return true;
    }
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
        qobject_cast<QTextEdit *>(w)) {
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, w->mapFrom(focus, at), global,
                             Event->modifiers());
      QCoreApplication::sendEvent(w, &menu);
      return true;
    }
  }
  return true;
}

bool TControl::DispatchEvent(QEvent *Event, QWidget *Target) {
  switch (Event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
    if (!isEnabled()) return false;
    return DispatchMouse(Event, Target);
  case QEvent::Paint:
    if (Target != this) return false;
    {
      QPainter painter(this);
      PaintControl(painter);
    }
    return true;
  case QEvent::Resize:
    // A visible widget's resize arrives here from setGeometry; a hidden
    // one's was handled by SizeChanged when the size was set.
    if (Target != this) return false;
    SizeChanged();
    return false;
  case QEvent::ToolTip:
    if (!ShowHint() || FHint.isEmpty()) {
      if (Target != this) return false;
      QToolTip::hideText();
      Event->ignore();
      return true;
    }
    return false;
  case QEvent::ContextMenu:
    // The windowing system's own event for the Menu key opens at the mouse
    // pointer; PopupKey has opened the menu at the focused control already.
    if (Event->spontaneous() &&
        static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard)
      return true;
    if (!FPopupMenu) return false;
    {
      auto *ce = static_cast<QContextMenuEvent *>(Event);
      FPopupMenu->SetPopupComponent(this);
      FPopupMenu->Popup(ce->globalPos().x(), ce->globalPos().y());
    }
    return true;
  // Changes made through Qt's own calls (setParent, setFont) reach the layer
  // here, so they leave the same state as the layer's calls.
  case QEvent::ParentAboutToChange:
    if (Target == this) ParentAboutToChange();
    return false;
  case QEvent::ParentChange:
    if (Target == this) ParentChangeDone();
    return false;
  case QEvent::FontChange:
    if (Target == this) FontSetByQt();
    return false;
  case QEvent::ApplicationPaletteChange:
    // System colours resolve through the palette; pick up the new one. Qt
    // tells only windows, so a window passes it on to every control it holds.
    if (Target == this) {
      SystemColorsChanged();
      if (isWindow())
        for (QWidget *child : findChildren<QWidget *>())
          if (auto *control = dynamic_cast<TControl *>(child); control && control->window() == this)
            control->SystemColorsChanged();
    }
    return false;
  default:
    return false;
  }
}

bool TWinControl::DispatchEvent(QEvent *Event, QWidget *Target) {
  switch (Event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
    return DispatchKey(Event, Target);
  case QEvent::FocusIn:
  case QEvent::FocusOut: {
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(Event)->reason();
    if (reason == Qt::PopupFocusReason) return false;
    if (Target != this && !IsNativePart(Target)) return false;
    // The focus moving between parts of one control (the buttons of a radio
    // group) neither leaves nor enters it.
    if (Event->type() == QEvent::FocusOut && Focused()) return false;
    // Focus leaving with the window, and coming back with it, is no change
    // inside the form; a control that gets the focus when its form first
    // becomes active is entered.
    TWinControl *form = GetParentForm();
    if (Event->type() == QEvent::FocusIn) {
      if (form && !form->ControlEntering(this)) return false;
      DoEnter();
    } else {
      if (reason == Qt::ActiveWindowFocusReason) return false;
      if (form) form->ControlExited(this);
      DoExit();
    }
    return false;
  }
  case QEvent::Resize:
    if (Target != this) return false;
    return TControl::DispatchEvent(Event, Target);
  case QEvent::ChildRemoved:
    // An aligned child that goes away (deleted or moved to another parent)
    // leaves its room to the others.
    if (Target == this) AlignNow(nullptr);
    return false;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
    // Mouse input of an inner part reaches the native widget anyway.
    if (Target != this && Target != FNative) return false;
    return TControl::DispatchEvent(Event, Target);
  default:
    return TControl::DispatchEvent(Event, Target);
  }
}

} // namespace lp
