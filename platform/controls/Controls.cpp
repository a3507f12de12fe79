#include "Controls.h"

#include "Forms.h"
#include "SysUtils.h"
#include "detail/KeyMap.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolTip>
#include <algorithm>

using lp::detail::ShiftState;
using lp::detail::VirtualKey;

Qt::CursorShape CursorShape(TCursor Cursor) {
  switch (Cursor) {
  case crNone:
    return Qt::BlankCursor;
  case crCross:
    return Qt::CrossCursor;
  case crIBeam:
    return Qt::IBeamCursor;
  case crSizeNESW:
    return Qt::SizeBDiagCursor;
  case crSizeNS:
  case crVSplit:
    return Qt::SizeVerCursor;
  case crSizeNWSE:
    return Qt::SizeFDiagCursor;
  case crSizeWE:
  case crHSplit:
    return Qt::SizeHorCursor;
  case crUpArrow:
    return Qt::UpArrowCursor;
  case crHourGlass:
  case crSQLWait:
    return Qt::WaitCursor;
  case crDrag:
  case crMultiDrag:
    return Qt::DragCopyCursor;
  case crNoDrop:
  case crNo:
    return Qt::ForbiddenCursor;
  case crAppStart:
    return Qt::BusyCursor;
  case crHelp:
    return Qt::WhatsThisCursor;
  case crHandPoint:
    return Qt::PointingHandCursor;
  case crSizeAll:
    return Qt::SizeAllCursor;
  default:
    return Qt::ArrowCursor;
  }
}

TPoint CursorPos() {
  const QPoint p = QCursor::pos();
  return TPoint{p.x(), p.y()};
}

TControl *FindControl(QWidget *Widget) {
  for (QWidget *w = Widget; w; w = w->parentWidget())
    if (auto *c = dynamic_cast<TControl *>(w)) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent *AOwner) : QWidget(nullptr), TComponent(AOwner) {
  setMouseTracking(true);
  FFont.OnChange = [this](TObject *) {
    if (!FFontFromParent) FParentFont = false;
    ApplyFont();
    for (QObject *child : children())
      if (auto *c = dynamic_cast<TControl *>(child)) c->ParentFontChanged();
    FontChanged();
  };
  ApplyColor();
  ApplyFont();
}

TControl::~TControl() {
  // Owned components go while this widget is still whole, so their
  // destructors (and the events Qt sends meanwhile) meet a living parent.
  // From here on events are no longer forwarded to our handlers.
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
}

TWinControl *TControl::Parent() const {
  return isWindow() ? nullptr : dynamic_cast<TWinControl *>(parentWidget());
}

void TControl::SetParent(TWinControl *AParent) {
  if (AParent == Parent()) return;
  if (AParent == this)
    throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
  const int l = Left(), t = Top(), w = Width(), h = Height();
  TWinControl *old = Parent();
  setParent(AParent);
  if (AParent) {
    const int inset = AParent->BorderInset();
    setGeometry(l + inset, t + inset, w, h);
    if (FParentColor) ParentColorChanged();
    if (FParentFont) ParentFontChanged();
    setVisible(FVisible);
  }
  if (old && !old->IsDestroying()) old->AlignNow(nullptr);
  RequestAlign();
}

TPoint TControl::ParentClientOrigin() const {
  const TWinControl *p = Parent();
  const int inset = p ? p->BorderInset() : 0;
  return TPoint{inset, inset};
}

int TControl::Left() const {
  return x() - ParentClientOrigin().X;
}
int TControl::Top() const {
  return y() - ParentClientOrigin().Y;
}
int TControl::Width() const {
  return width() + FrameSize().X;
}
int TControl::Height() const {
  return height() + FrameSize().Y;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  const TPoint origin = ParentClientOrigin();
  const bool resized = AWidth != width() || AHeight != height();
  setGeometry(ALeft + origin.X, ATop + origin.Y, AWidth, AHeight);
  // Qt delivers the resize event of a hidden widget only when it is shown;
  // the platform lays out children at once.
  if (resized) BoundsChanged();
  if (FAlign != alNone) RequestAlign();
}

TRect TControl::ClientRect() const {
  const int inset = BorderInset();
  return Rect(0, 0, std::max(0, width() - 2 * inset), std::max(0, height() - 2 * inset));
}

void TControl::SetClientWidth(int Value) {
  SetWidth(Value + Width() - ClientWidth());
}
void TControl::SetClientHeight(int Value) {
  SetHeight(Value + Height() - ClientHeight());
}

TPoint TControl::ClientToScreen(TPoint P) const {
  const int inset = BorderInset();
  const QPoint g = mapToGlobal(QPoint(P.X + inset, P.Y + inset));
  return TPoint{g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const int inset = BorderInset();
  const QPoint l = mapFromGlobal(QPoint(P.X, P.Y));
  return TPoint{l.x() - inset, l.y() - inset};
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::RequestAlign() {
  TWinControl *p = Parent();
  if (p && !p->FAligning && !p->IsDestroying()) p->AlignNow(this);
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // A control without a parent has no window to appear in; it shows when it
  // gets one.
  if (parentWidget()) setVisible(Value);
  if (FAlign != alNone) RequestAlign();
  VisibleChanged();
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  setEnabled(Value);
  EnabledChanged();
}

void TControl::ApplyColor() {
  if (FColor == clNone) {
    setAutoFillBackground(false);
    return;
  }
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorToQColor(FColor));
  setPalette(pal);
  setAutoFillBackground(true);
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  ApplyColor();
  for (QObject *child : children())
    if (auto *c = dynamic_cast<TControl *>(child)) c->ParentColorChanged();
  ColorChanged();
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  if (Value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  TWinControl *p = Parent();
  if (!FParentColor || !p) return;
  SetColor(p->Color());
  FParentColor = true;
}

void TControl::ApplyFont() {
  setFont(FFont.Handle());
  QPalette pal = palette();
  const QColor text = ColorToQColor(FFont.Color());
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::ButtonText, text);
  setPalette(pal);
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  TWinControl *p = Parent();
  if (!FParentFont || !p) return;
  FFontFromParent = true;
  FFont.Assign(*p->Font());
  FFontFromParent = false;
}

void TControl::SetHint(const String &Value) {
  FHint = Value;
  // Only the short part before "|" is shown as the tool tip.
  setToolTip(Value.section(u'|', 0, 0));
}

bool TControl::ShowHint() const {
  if (FParentShowHint) {
    if (TWinControl *p = Parent()) return p->ShowHint();
  }
  return FShowHint;
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  FParentShowHint = false;
}

void TControl::SetParentShowHint(bool Value) {
  FParentShowHint = Value;
}

void TControl::SetCursor(TCursor Value) {
  FCursor = Value;
  if (Value == crDefault)
    unsetCursor();
  else
    setCursor(QCursor(CursorShape(Value)));
}

void TControl::SetText(const String &Value) {
  if (Value == FText) return;
  FText = Value;
  TextChanged();
}

void TControl::SetPopupMenu(TCustomPopupMenu *Value) {
  if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
  FPopupMenu = Value;
  if (Value) FreeNotification(Value);
}

void TControl::Notification(TComponent *AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Invalidate() {
  update();
}

void TControl::Repaint() {
  if (isWindow() && isVisible()) {
    // A window shown a moment ago paints once the windowing system has
    // mapped it; let that happen without taking user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  repaint();
}

void TControl::Update() {
  if (isWindow() && isVisible())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Qt collects the repaints of a window and serves them on the window's
  // update request.
  QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void TControl::BringToFront() {
  raise();
}
void TControl::SendToBack() {
  lower();
}

TCustomForm *TControl::GetParentForm() const {
  QWidget *top = const_cast<TControl *>(this)->window();
  return dynamic_cast<TCustomForm *>(top);
}

void TControl::Loaded() {
  TComponent::Loaded();
}

void TControl::Click() {
  Fire(OnClick, this);
}
void TControl::DblClick() {
  Fire(OnDblClick, this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Fire(OnMouseDown, this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Fire(OnMouseUp, this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  Fire(OnMouseMove, this, Shift, X, Y);
}
void TControl::Resize() {
  Fire(OnResize, this);
}
void TControl::FontChanged() {
  Invalidate();
}
void TControl::ColorChanged() {
  Invalidate();
}
void TControl::TextChanged() {
  Invalidate();
}
void TControl::EnabledChanged() {
  Invalidate();
}
void TControl::VisibleChanged() {}
void TControl::PaintControl(QPainter &) {}

bool TControl::event(QEvent *Event) {
  if (IsDestroying()) return QWidget::event(Event);
  bool handled = false;
  try {
    handled = DispatchEvent(Event, this);
  } catch (...) {
    ::HandleException(this);
    return true;
  }
  return handled || QWidget::event(Event);
}

bool TControl::eventFilter(QObject *Watched, QEvent *Event) {
  if (IsDestroying() || !Watched->isWidgetType()) return false;
  try {
    return DispatchEvent(Event, static_cast<QWidget *>(Watched));
  } catch (...) {
    ::HandleException(this);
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
    // The button is no longer held, but the platform reports it in the
    // release's shift set.
    if (button == mbLeft) shift |= ssLeft;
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
    if (Target != this) return false;
    Resize();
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
    if (!FPopupMenu) return false;
    {
      auto *ce = static_cast<QContextMenuEvent *>(Event);
      FPopupMenu->PopupComponent = this;
      FPopupMenu->Popup(ce->globalPos().x(), ce->globalPos().y());
    }
    return true;
  case QEvent::ApplicationPaletteChange:
    // System colours resolve through the palette; pick up the new one.
    if (Target == this) {
      ApplyColor();
      ApplyFont();
    }
    return false;
  default:
    return false;
  }
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {
  setFocusPolicy(Qt::NoFocus);
}

TWinControl::~TWinControl() {
  Destroying();
  if (auto *p = dynamic_cast<TWinControl *>(parentWidget())) std::erase(p->FTabList, this);
  FTabList.clear();
}

int TWinControl::ControlCount() const {
  int n = 0;
  for (QObject *child : children())
    if (dynamic_cast<TControl *>(child)) ++n;
  return n;
}

TControl *TWinControl::Controls(int Index) const {
  int n = 0;
  for (QObject *child : children())
    if (auto *c = dynamic_cast<TControl *>(child)) {
      if (n == Index) return c;
      ++n;
    }
  throw EListError(QStringLiteral("Control index out of bounds (%1)").arg(Index));
}

void TWinControl::SetParent(TWinControl *AParent) {
  if (AParent == Parent()) return;
  if (TWinControl *old = Parent()) std::erase(old->FTabList, this);
  TControl::SetParent(AParent);
  if (AParent) {
    AParent->FTabList.push_back(this);
    if (TCustomForm *form = GetParentForm(); form && form->isVisible()) form->ApplyTabOrder();
  }
}

bool TWinControl::CanFocus() const {
  for (const QWidget *w = this; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (const auto *c = dynamic_cast<const TControl *>(w)) {
      if (!c->Visible() || !c->Enabled()) return false;
    }
    if (w->isWindow() && !w->isVisible()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
  QWidget *target = FNative ? FNative : this;
  target->setFocus(Qt::OtherFocusReason);
  if (TCustomForm *form = GetParentForm(); form && form != this) form->FActiveControl = this;
}

bool TWinControl::Focused() const {
  return hasFocus() || (FNative && FNative->hasFocus());
}

int TWinControl::TabOrder() const {
  TWinControl *p = Parent();
  if (!p) return -1;
  const auto it = std::find(p->FTabList.begin(), p->FTabList.end(), this);
  return it == p->FTabList.end() ? -1 : static_cast<int>(it - p->FTabList.begin());
}

void TWinControl::SetTabOrder(int Value) {
  TWinControl *p = Parent();
  if (!p) return;
  auto &list = p->FTabList;
  std::erase(list, this);
  const int pos = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + pos, this);
  if (TCustomForm *form = GetParentForm(); form && form->isVisible()) form->ApplyTabOrder();
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  const Qt::FocusPolicy policy = Value ? Qt::StrongFocus : Qt::NoFocus;
  if (FNative)
    FNative->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
  else
    setFocusPolicy(policy);
}

void TWinControl::ApplyTabOrder() {
  std::vector<QWidget *> chain;
  std::vector<TWinControl *> stack(FTabList.rbegin(), FTabList.rend());
  while (!stack.empty()) {
    TWinControl *c = stack.back();
    stack.pop_back();
    QWidget *w = c->FNative ? c->FNative : c;
    if (w->focusPolicy() != Qt::NoFocus) chain.push_back(w);
    stack.insert(stack.end(), c->FTabList.rbegin(), c->FTabList.rend());
  }
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TWinControl::Realign() {
  AlignNow(nullptr);
}

void TWinControl::AlignNow(TControl *Moved) {
  if (FAligning || IsDestroying()) return;
  FAligning = true;
  try {
    TRect r = ClientRect();
    AdjustClientRect(r);
    AlignControls(Moved, r);
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::AdjustClientRect(TRect &) const {}

void TWinControl::AlignControls(TControl *Moved, TRect &R) {
  std::vector<TControl *> all;
  for (QObject *child : children())
    if (auto *c = dynamic_cast<TControl *>(child);
        c && !c->IsDestroying() && c->Visible() && c->Align() != alNone)
      all.push_back(c);
  if (all.empty()) return;
  // The control that moved goes first, so it wins ties with the others.
  if (Moved) {
    auto it = std::find(all.begin(), all.end(), Moved);
    if (it != all.end()) std::rotate(all.begin(), it, it + 1);
  }
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl *> list;
    for (TControl *c : all)
      if (c->Align() == align) list.push_back(c);
    auto key = [align](TControl *c) {
      switch (align) {
      case alTop:
        return c->Top();
      case alBottom:
        return -(c->Top() + c->Height());
      case alLeft:
        return c->Left();
      case alRight:
        return -(c->Left() + c->Width());
      default:
        return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](TControl *a, TControl *b) { return key(a) < key(b); });
    for (TControl *c : list) {
      const int w = c->Width(), h = c->Height();
      switch (align) {
      case alTop:
        c->SetBounds(R.Left, R.Top, R.Width(), h);
        R.Top += h;
        break;
      case alBottom:
        c->SetBounds(R.Left, R.Bottom - h, R.Width(), h);
        R.Bottom -= h;
        break;
      case alLeft:
        c->SetBounds(R.Left, R.Top, w, R.Height());
        R.Left += w;
        break;
      case alRight:
        c->SetBounds(R.Right - w, R.Top, w, R.Height());
        R.Right -= w;
        break;
      default:
        c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        break;
      }
      if (R.Bottom < R.Top) R.Bottom = R.Top;
      if (R.Right < R.Left) R.Right = R.Left;
    }
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  AlignNow(nullptr);
}

void TWinControl::Resize() {
  if (FNative) {
    const TRect r = ClientRect();
    const int inset = BorderInset();
    FNative->setGeometry(inset, inset, r.Width(), r.Height());
  }
  AlignNow(nullptr);
  TControl::Resize();
}

bool TWinControl::IsNativePart(const QWidget *Widget) const {
  return FNative && (Widget == FNative || FNative->isAncestorOf(Widget));
}

void TWinControl::SetNativeControl(QWidget *Native) {
  FNative = Native;
  Native->setParent(this);
  const TRect r = ClientRect();
  const int inset = BorderInset();
  Native->setGeometry(inset, inset, r.Width(), r.Height());
  Native->setMouseTracking(true);
  Native->installEventFilter(this);
  // Compound widgets (an editable combo box) type into an inner widget; its
  // keys and focus changes count as the control's too.
  for (QWidget *inner : Native->findChildren<QWidget *>()) inner->installEventFilter(this);
  setFocusProxy(Native);
  Native->show();
}

void TWinControl::DoEnter() {
  Fire(OnEnter, this);
}
void TWinControl::DoExit() {
  Fire(OnExit, this);
}
void TWinControl::KeyDown(Word &Key, TShiftState Shift) {
  Fire(OnKeyDown, this, Key, Shift);
}
void TWinControl::KeyUp(Word &Key, TShiftState Shift) {
  Fire(OnKeyUp, this, Key, Shift);
}
void TWinControl::KeyPress(char &Key) {
  Fire(OnKeyPress, this, Key);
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
    // Focus leaving with the window, and coming back with it, is no change
    // inside the form; a control that gets the focus when its form first
    // becomes active is entered.
    TCustomForm *form = GetParentForm();
    if (Event->type() == QEvent::FocusIn) {
      if (form && form->FEntered == this) return false;
      if (form) {
        if (form != this) form->FActiveControl = this;
        form->FEntered = this;
      }
      DoEnter();
    } else {
      if (reason == Qt::ActiveWindowFocusReason) return false;
      if (form && form->FEntered == this) form->FEntered = nullptr;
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
  TCustomForm *form = GetParentForm();
  TWinControl *preview = form && form != this && form->KeyPreview() ? form : nullptr;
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
        gReplayingKey = true;
        QCoreApplication::sendEvent(Target, &replay);
        gReplayingKey = false;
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

// ---------------------------------------------------------------------------
// Custom-painted controls

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;
void TCustomControl::Paint() {}
void TCustomControl::PaintBorder() {}

void TCustomControl::PaintControl(QPainter &Painter) {
  FCanvas.BeginPaint(&Painter);
  try {
    PaintBorder();
    if (const int inset = BorderInset()) {
      Painter.translate(inset, inset);
      const TRect r = ClientRect();
      Painter.setClipRect(0, 0, r.Width(), r.Height(), Qt::IntersectClip);
      Painter.setBrushOrigin(0, 0);
    }
    Paint();
  } catch (...) {
    FCanvas.EndPaint();
    throw;
  }
  FCanvas.EndPaint();
}

TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}
TGraphicControl::~TGraphicControl() = default;
void TGraphicControl::Paint() {}

void TGraphicControl::PaintControl(QPainter &Painter) {
  FCanvas.BeginPaint(&Painter);
  try {
    Paint();
  } catch (...) {
    FCanvas.EndPaint();
    throw;
  }
  FCanvas.EndPaint();
}
