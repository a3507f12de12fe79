#include "Controls.h"

#include "Accessible.h"

#include "Form.h"
#include "ScopedValue.h"
#include "SysUtils.h"

#include <QCoreApplication>
#include <QCursor>
#include <algorithm>
#include <utility>

namespace lp {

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
  InstallLayerAccessibility();
  setMouseTracking(true);
  FFont.OnChange = [this](TObject *) {
    if (!FFontFromParent) FParentFont = false;
    ApplyFont();
    for (QObject *child : children())
      if (auto *c = dynamic_cast<TControl *>(child)) c->ParentFontChanged();
    FontChanged();
  };
  // Colour and font colour in one palette write: a palette write resolves
  // and propagates the whole palette, and every control pays it at birth.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ColorToQColor(FColor));
  SetTextRoles(pal);
  setPalette(pal);
  setAutoFillBackground(true);
  setFont(FFont.Handle());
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
  // The rest happens where Qt reports the change, so that Qt's own setParent
  // does the same.
  {
    const TScopedValue moving(FSettingParent, true);
    setParent(AParent);
  }
  ShowInParent();
}

// Qt leaves a moved widget hidden: it hides a shown one before the move and
// marks one never shown as hidden once the move is done (after its change
// event), so the show comes after the move.
void TControl::ShowInParent() {
  if (FVisible && isHidden() && parentWidget() && !isWindow()) setVisible(true);
}

// Qt tells of a coming change only when the control has a parent now.
void TControl::ParentAboutToChange() {
  FParentMove = TParentMove{true, Parent(), Left(), Top()};
  ParentChanging();
}

void TControl::ParentChangeDone() {
  TParentMove move = std::exchange(FParentMove, TParentMove{});
  if (!move.Pending) {
    // From no parent: the place is the widget's own.
    move.Left = x();
    move.Top = y();
  }
  // Qt hides a shown widget itself before it moves it, and drops the mark of
  // an explicit hide: that hide was not the control's, whose flag stays.
  if (FHiddenByQtCall && !testAttribute(Qt::WA_WState_ExplicitShowHide)) {
    FVisible = true;
    VisibleChanged();
  }
  FHiddenByQtCall = false;
  if (TWinControl *parent = Parent()) {
    const int inset = parent->BorderInset();
    setGeometry(move.Left + inset, move.Top + inset, width(), height());
    if (FParentColor) ParentColorChanged();
    if (FParentFont) ParentFontChanged();
  }
  // Qt's own setParent: show once Qt has finished the move (SetParent shows
  // as soon as setParent returns).
  if (!FSettingParent && FVisible && parentWidget() && !isWindow())
    QMetaObject::invokeMethod(
        this, [this] { ShowInParent(); }, Qt::QueuedConnection);
  if (move.OldParent) move.OldParent->Realign();
  RequestAlign();
  ParentChanged(move.OldParent);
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
  setGeometry(ALeft + origin.X, ATop + origin.Y, AWidth, AHeight);
  SizeChanged();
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

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // A control without a parent has no window to appear in; it shows when it
  // gets one.
  if (parentWidget()) {
    setVisible(Value);
  } else {
    VisibleSet(Value);
    FHiddenByQtCall = false;
  }
}

void TControl::setVisible(bool Visible) {
  QWidget::setVisible(Visible);
  const bool wasVisible = FVisible;
  VisibleSet(Visible);
  FHiddenByQtCall = wasVisible && !Visible;
}

void TControl::VisibleSet(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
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
  QPalette pal = palette();
  if (FColor != clNone) pal.setColor(QPalette::Window, ColorToQColor(FColor));
  // The text's readable colour depends on what it stands on.
  SetTextRoles(pal);
  setPalette(pal);
  setAutoFillBackground(FColor != clNone);
}

void TControl::SystemColorsChanged() {
  ApplyColor();
  ApplyFont();
  // A system colour's value changed: the control hears of a new colour (a
  // memo repaints its text area in it).
  ColorChanged();
}

TColor TControl::BackgroundColor() const {
  for (const TControl *c = this; c; c = c->Parent())
    if (c->FColor != clNone) return c->FColor;
  return clBtnFace;
}

void TControl::SetTextRoles(QPalette &Palette) const {
  const QColor text =
      ReadableTextColor(ColorToQColor(FFont.Color()), ColorToQColor(BackgroundColor()));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    Palette.setColor(role, text);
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
  {
    const TScopedValue applying(FApplyingFont, true);
    setFont(FFont.Handle());
  }
  QPalette pal = palette();
  SetTextRoles(pal);
  setPalette(pal);
}

// Qt's setFont on this control (our own ApplyFont is not one). A parent's
// new font reaching the control through Qt changes none of the attributes
// compared here, which every control sets itself.
void TControl::FontSetByQt() {
  if (FApplyingFont) return;
  const QFont &mine = FFont.Handle();
  const QFont now = font();
  if (now.family() == mine.family() && now.pixelSize() == mine.pixelSize() &&
      now.bold() == mine.bold() && now.italic() == mine.italic() &&
      now.underline() == mine.underline() && now.strikeOut() == mine.strikeOut())
    return;
  TFont taken;
  taken.Assign(FFont);
  // The face a stored name maps to keeps that name.
  if (now.family() != mine.family()) taken.SetName(now.family());
  const int pixels = now.pixelSize() > 0 ? now.pixelSize() : qRound(now.pointSizeF() * 96.0 / 72.0);
  taken.SetHeight(-pixels);
  taken.SetStyle((now.bold() ? fsBold : 0u) | (now.italic() ? fsItalic : 0u) |
                 (now.underline() ? fsUnderline : 0u) | (now.strikeOut() ? fsStrikeOut : 0u));
  SetFont(taken);
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  TWinControl *p = Parent();
  if (!FParentFont || !p) return;
  const TScopedValue fromParent(FFontFromParent, true);
  FFont.Assign(*p->Font());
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

// Neither runs the event loop: a handler run from there could delete this
// control, or whatever the caller holds, under the caller. A window shown
// before the loop runs was painted by Show already.
void TControl::Repaint() {
  repaint();
}

void TControl::Update() {
  // Qt collects the repaints of a window and serves them on the window's
  // update request; only that request is served here.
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
  // While loading, the form's handlers may meet components not built yet.
  if (!IsLoading()) Fire(OnResize, this);
}

void TControl::SizeChanged() {
  if (size() == FResizedTo) return;
  FResizedTo = size();
  Resize();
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

} // namespace lp
