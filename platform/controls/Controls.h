// Controls: the visual component base classes. A control is a QWidget and a
// TComponent: Qt paints, routes input and keeps the z-order; this layer adds
// owner vs parent, alignment, the layer's properties and event handlers.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"
#include "Graphics.h"

#include <QWidget>

class QAccessibleInterface;
class QKeyEvent;

namespace lp {

class TWinControl;
class TCustomForm;

// ---------------------------------------------------------------------------
// Small types

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A form's frame. Panels and scroll boxes use bsNone and bsSingle (no line,
// or a line around the control outside its client area).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
// A set of TShiftFlag bits: modifier keys and mouse buttons held.
using TShiftState = unsigned;

// Cursor identifiers; 0 means "the control's default".
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// Qt's cursor shape for a cursor identifier (crDefault and unknown ones: the arrow).
Qt::CursorShape CursorShape(TCursor Cursor);

// Result of a modal form or message box.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

// Virtual key codes given to OnKeyDown/OnKeyUp (letters and digits are
// their upper-case character codes).
constexpr Word VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
               VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
               VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D,
               VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
               VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
               VK_APPS = 0x5D;

// Handler types.
using TMouseEvent =
    std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
// Key may be changed; setting it to 0 swallows the key.
using TKeyEvent = std::function<void(TObject *Sender, Word &Key, TShiftState Shift)>;
// Key is the character typed (8-bit); changing it types another character,
// 0 swallows it.
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

// A popup menu as the controls see it; the menu unit derives the real one.
class TCustomPopupMenu : public TComponent {
public:
  using TComponent::TComponent;
  // Shows the menu with its top-left corner at screen position (X, Y) and
  // returns when it closed. The menu may be destroyed while it shows (a
  // chosen item's handler or a timer may free its owner).
  virtual void Popup(int X, int Y) = 0;
  // The control the menu was last opened on; null once that control died.
  TComponent *PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent *Value);

protected:
  void Notification(TComponent *AComponent, TOperation Operation) override;

private:
  TComponent *FPopupComponent = nullptr;
};

// ---------------------------------------------------------------------------
// TControl

// A visual control. Owner and parent are independent: the owner deletes the
// control; the parent (a TWinControl) only contains and clips it. Deleting
// the parent deletes its child widgets too; every control leaves its owner's
// list when it dies, so each object dies exactly once.
//
// Geometry (Left, Top, Width, Height) is in pixels relative to the parent's
// client area. Events (OnClick, ...) are public members; the protected
// virtual methods (Click, MouseDown, ...) raise them and are the points for a
// derived class to override (call the base to keep the event).
//
// Every Qt event reaches the control through one place (event/eventFilter ->
// DispatchEvent); an exception that leaves a handler is stopped there and
// shown by the application's standard error box, and the program goes on.
class TControl : public QWidget, public TComponent {
public:
  explicit TControl(TComponent *AOwner);
  // Deletes owned components first (while this widget is still whole), then
  // Qt deletes the remaining child widgets.
  ~TControl() override;

  // The container, or null. SetParent moves the widget into the new parent's
  // client area at the same Left/Top and shows it if Visible. Qt's own
  // setParent does the same (the layer sees the change, not the call), so
  // both names give one result; only the show waits for the event loop
  // there, since Qt hides the widget once its move is done.
  TWinControl *Parent() const;
  virtual void SetParent(TWinControl *AParent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
  // Moves and sizes in one step; negative sizes count as 0. An aligned
  // control asks its parent to realign afterwards.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(Left(), Top(), Left() + Width(), Top() + Height()); }
  void SetBoundsRect(const TRect &R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  // The client area in client coordinates: (0, 0, ClientWidth, ClientHeight).
  virtual TRect ClientRect() const;
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int Value);
  virtual void SetClientHeight(int Value);
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;
  // Screen position of the client area's top-left corner.
  TPoint ClientOrigin() const { return ClientToScreen(TPoint{0, 0}); }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  // The control's own visibility flag (it shows only while its parent shows).
  // Qt's show(), hide() and setVisible() are the same as Show(), Hide() and
  // SetVisible(): either updates the flag, and an aligned control's parent
  // lays its children out again at once.
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Qt's entry for show/hide; the layer's flag follows it (see Visible).
  void setVisible(bool Visible) override;
  // True when this control and every parent up to the window are visible.
  bool Showing() const { return isVisible(); }

  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  // Background colour; clNone makes the control transparent. Writing it
  // clears ParentColor; with ParentColor the parent's colour is followed.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  // What the control's text stands on: Color, or the nearest parent's where
  // the control has none (clNone). Text drawn in the control's font colour
  // is painted readable on it (ReadableTextColor), both by Qt's widgets
  // (through the palette) and on the canvas of a label or panel: a program's
  // fixed black text on the desktop's face colour turns light under a dark
  // theme, while the font colour a program reads stays its own.
  TColor BackgroundColor() const;

  // The control's font (owned). Changing it clears ParentFont; with
  // ParentFont the parent's font is followed. Qt's setFont on the control
  // counts as SetFont with that font's face, size and style (the colour
  // stays).
  TFont *Font() { return &FFont; }
  const TFont *Font() const { return &FFont; }
  void SetFont(const TFont &Value) { FFont.Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  // Tool tip text, shown only while ShowHint holds (own or, with
  // ParentShowHint, the parent's).
  const String &Hint() const { return FHint; }
  void SetHint(const String &Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  // Caption and Text are the same text: a control has one window text.
  const String &Caption() const { return FText; }
  void SetCaption(const String &Value) { SetText(Value); }
  const String &Text() const { return FText; }
  void SetText(const String &Value);

  TCustomPopupMenu *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TCustomPopupMenu *Value);

  // Requests a repaint; it happens later, in the event loop's paint cycle.
  void Invalidate();
  // Paints now (pending and new), without waiting for the loop. Runs no
  // event loop (only this control's paint handlers run), so nothing else
  // can happen under the caller.
  void Repaint();
  void Refresh() { Repaint(); }
  // Paints now whatever is pending in the window; runs no event loop.
  void Update();
  void BringToFront();
  void SendToBack();

  // The form this control is on (the top-level TCustomForm), or null.
  TCustomForm *GetParentForm() const;

  // The control as assistive technology sees it (see Accessible.h); Qt
  // calls this once, when it first asks, and owns the result. Override to
  // give another role or the control's drawn parts.
  virtual QAccessibleInterface *CreateAccessible();

  // Whether Tab stops here: a windowed control with TabStop that can take the
  // focus now, or a drawn control that takes the focus from the keyboard
  // (Qt::TabFocus in its focus policy) while it shows and is enabled.
  virtual bool IsTabStop() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

protected:
  void Loaded() override;
  void Notification(TComponent *AComponent, TOperation Operation) override;

  // Raise the events; override to react (and call the base to keep the event).
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  // Runs after every change of size, shown or not (also while loading);
  // raises OnResize, except while the control is loading.
  virtual void Resize();
  // Called after the property changed (and after the Qt side was updated).
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void TextChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();

  // Paints the control during a paint event; the default paints nothing
  // (the background colour is filled by Qt). QPainter is open on the widget.
  virtual void PaintControl(QPainter &Painter);

  // The single forwarding point from Qt to this layer. Returns true when the
  // event was handled here. Derived classes override to see more events and
  // call the base for the rest.
  virtual bool DispatchEvent(QEvent *Event, QWidget *Target);

  // The parent's offset of its client area inside its widget (a bordered
  // panel's border); used to map Left/Top to widget coordinates.
  TPoint ParentClientOrigin() const;
  // Width of a frame drawn outside the client area (0 by default). Child
  // coordinates start inside it.
  virtual int BorderInset() const { return 0; }
  // Extra width and height of a window's frame around its client area (0
  // for controls inside a window).
  virtual TPoint FrameSize() const { return TPoint{0, 0}; }
  // Runs Resize when the size differs from the one Resize last saw. Every
  // size change goes through here at once, shown or hidden: Qt holds a hidden
  // widget's resize event back until it shows, but the platform lays out and
  // notifies immediately.
  void SizeChanged();
  // Asks this control to lay out its aligned children because Moved (a child,
  // or null) changed; windowed controls realign, others have no children.
  virtual void AlignChildren(TControl * /*Moved*/) {}
  // Stores the visibility flag without touching the widget (a form hides and
  // shows its window itself).
  void StoreVisible(bool Value) { FVisible = Value; }
  // The parent changes (SetParent or Qt's setParent, seen as Qt's events):
  // ParentChanging runs before, with the old parent still set; ParentChanged
  // after, once the control is placed, shown and aligned in the new one.
  // Overrides call the base.
  virtual void ParentChanging() {}
  virtual void ParentChanged(TWinControl * /*OldParent*/) {}

  // Mouse releases raise Click (true for drawn controls; hosts of a native
  // widget clear it and raise Click from the widget's own signal).
  bool FClicksFromMouse = true;

  // Qt entry points; they only forward to DispatchEvent inside an exception
  // guard.
  bool event(QEvent *Event) override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;
  // Tab and Shift+Tab from any widget of a form walk the form's ring
  // (TWinControl::SelectNext), not Qt's own focus chain.
  bool focusNextPrevChild(bool Next) override;
  // Shift+F10 and the Menu key: opens, at the centre of the focused widget,
  // the nearest menu outward from it: a control's PopupMenu, the editing
  // menu of a text box without one, or a container's PopupMenu (the form's
  // last). True when Event was such a key (used, menu or not).
  bool PopupKey(QKeyEvent *Event);

private:
  bool DispatchMouse(QEvent *Event, QWidget *Target);
  // The one place the visibility flag changes, from either API.
  void VisibleSet(bool Value);
  void ParentAboutToChange();
  void ParentChangeDone();
  void ShowInParent();
  void FontSetByQt();
  void ApplyColor();
  void ApplyFont();
  // The application palette changed: the palette roles and the colours
  // that stand for system colours are set again.
  void SystemColorsChanged();
  // Writes the text roles of Palette: the font colour, readable on
  // BackgroundColor.
  void SetTextRoles(QPalette &Palette) const;
  void ParentColorChanged();
  void ParentFontChanged();
  void RequestAlign();

  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TFont FFont;
  bool FParentFont = true;
  bool FFontFromParent = false;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  String FText;
  TCustomPopupMenu *FPopupMenu = nullptr;
  QSize FResizedTo{-1, -1}; // the size Resize last saw
  bool FMousePressed = false;
  bool FDoubleClicked = false;
  bool FApplyingFont = false;
  bool FSettingParent = false; // SetParent is moving the widget
  // The last setVisible hid the shown control: Qt calls it itself before it
  // moves a widget to another parent, which is no hide of the control's.
  bool FHiddenByQtCall = false;
  // Between Qt's notice that the parent is about to change and the change:
  // the old parent and the place in its client area.
  struct TParentMove {
    bool Pending = false;
    TWinControl *OldParent = nullptr;
    int Left = 0, Top = 0;
  } FParentMove;
};

// ---------------------------------------------------------------------------
// TWinControl

// A control that can hold other controls, take the keyboard focus and
// host a native Qt widget.
//
// Children are laid out by Align in a fixed order: all alTop controls
// (topmost first), then alBottom (lowest first), alLeft, alRight, and last
// alClient taking what remains of the client area (AdjustClientRect).
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent *AOwner);
  ~TWinControl() override;

  // Child controls in creation (z) order.
  int ControlCount() const;
  TControl *Controls(int Index) const;

  // Keyboard focus. SetFocus throws EInvalidOperation "Cannot focus a
  // disabled or invisible window" when the control or a parent is hidden or
  // disabled, or its form is not visible.
  bool CanFocus() const;
  virtual void SetFocus();
  bool Focused() const;

  // Position in the parent's tab order (0 first); -1 without parent. Setting
  // moves the control there and shifts the others.
  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);

  // Lays out the aligned children now.
  void Realign();

  // Every control inside this one in keyboard order, depth first: of each
  // windowed control's children, first the drawn ones that take the keyboard
  // focus in reading order (top to bottom, then left to right), then the
  // windowed ones in tab order, each followed by what it holds. Stops and
  // non-stops alike (IsTabStop tells them apart).
  std::vector<TControl *> TabOrderList() const;
  // Moves the focus to the next (GoForward) or previous stop of this
  // control's ring after the focused control, wrapping around at the ends; a
  // focused control that is no stop (a panel given the focus from code)
  // counts at its place in TabOrderList. False, with the focus unchanged,
  // when the ring has no stop.
  bool SelectNext(bool GoForward);
  bool IsTabStop() const override;

  // The name assistive technology gives the control (a label that names it
  // sets its caption here), also on a hosted native widget.
  void SetAccessibleName(const String &Value);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

protected:
  void Loaded() override;
  void Resize() override;
  // A new parent (either API) also enters the control at the end of the new
  // parent's tab order; the old form forgets it.
  void ParentChanging() override;
  void ParentChanged(TWinControl *OldParent) override;

  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(Word &Key, TShiftState Shift);
  virtual void KeyUp(Word &Key, TShiftState Shift);
  virtual void KeyPress(char &Key);

  // The rectangle the aligned children share; the default is ClientRect.
  // Panels take their bevels and border away.
  virtual void AdjustClientRect(TRect &Rect) const;
  // Places the aligned children inside Rect. Moved (may be null) is the
  // control whose change caused the call: it goes first among equals.
  virtual void AlignControls(TControl *Moved, TRect &Rect);

  // Makes Native (a plain Qt widget, owned by this control from now on) the
  // visible body of this control: it fills the client area, receives the
  // focus for it, and its mouse and key events go through this control's
  // handlers first (OnKeyPress may change or swallow a typed character).
  // Connect its signals to Click() etc. through CallGuarded.
  void SetNativeControl(QWidget *Native);
  QWidget *NativeControl() const { return FNative; }

  bool DispatchEvent(QEvent *Event, QWidget *Target) override;
  void AlignChildren(TControl *Moved) override { AlignNow(Moved); }

  // Hands the keyboard order of this control's windowed descendants to Qt.
  void ApplyTabOrder();

  // The form's record of focus. Each windowed control reports to its form
  // (GetParentForm) through these; TCustomForm keeps the record, the
  // defaults keep none. Control is alive during the call; the form must
  // forget it when it dies.
  //
  // Control took the focus by SetFocus or by the user: it is the form's
  // ActiveControl from now on.
  virtual void ControlFocused(TWinControl * /*Control*/) {}
  // Control receives the focus: true when it is entered now (its OnEnter
  // runs), false when it holds the entry already (focus coming back with the
  // window). A true answer also makes it the ActiveControl.
  virtual bool ControlEntering(TWinControl * /*Control*/) { return true; }
  // Control lost the focus inside the form: its entry ends.
  virtual void ControlExited(TWinControl * /*Control*/) {}
  // Control, with everything inside it, moves to another form or to none:
  // a record that points into it is forgotten.
  virtual void ControlLeaving(TWinControl * /*Control*/) {}
  // Return or Escape that no control used, offered to the form; true when
  // the form used it (TCustomForm clicks its default or cancel button).
  virtual bool DialogKey(Word /*Key*/, TShiftState /*Shift*/) { return false; }

private:
  bool DispatchKey(QEvent *Event, QWidget *Target);
  bool IsNativePart(const QWidget *Widget) const;
  void AppendTabOrder(std::vector<TControl *> &List) const;
  // Focuses the control (its native widget when it hosts one) for Reason and
  // makes it the form's active control.
  void FocusFor(Qt::FocusReason Reason);
  void AlignNow(TControl *Moved);

  bool FTabStop = false;
  bool FAligning = false;
  // The form the control was on, while its parent changes.
  TWinControl *FFormBeforeMove = nullptr;
  QWidget *FNative = nullptr;
  std::vector<TWinControl *> FTabList;
};

// ---------------------------------------------------------------------------
// Custom-painted controls

// A windowed control that paints itself: override Paint and draw on Canvas
// (bound to the widget only while Paint runs, in client coordinates). The
// canvas belongs to the control, not to one paint, so it keeps its font, brush
// and pen between paints: a Paint that wants the control's font assigns it
// (Canvas()->SetFont(*Font())). Request repaints with Invalidate.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent *AOwner);
  ~TCustomControl() override;
  TCanvas *Canvas() { return &FCanvas; }

protected:
  virtual void Paint();
  // Paints what lies outside the client area (the BorderInset frame); the
  // canvas is not translated yet.
  virtual void PaintBorder();
  void PaintControl(QPainter &Painter) override;

private:
  TCanvas FCanvas;
};

// A control without a window of its own in the platform (labels, images):
// painted by Paint on Canvas, never focused.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent *AOwner);
  ~TGraphicControl() override;
  TCanvas *Canvas() { return &FCanvas; }

protected:
  virtual void Paint();
  void PaintControl(QPainter &Painter) override;

private:
  TCanvas FCanvas;
};

// Creates a control as a stored form does: T(AOwner), named AName, placed in
// AParent (may be null) at ALeft, ATop with the given size, in that order, so
// the parent's alignment and the control's setters see the name and parent
// first. AOwner owns the result (null: the caller does). A name that is not
// valid or not unique throws EComponentError and leaves no control behind.
template <class T>
T *CreateControl(TComponent *AOwner, const String &AName, TWinControl *AParent, int ALeft, int ATop,
                 int AWidth, int AHeight) {
  T *control = new T(AOwner);
  try {
    control->SetName(AName);
  } catch (...) {
    delete control;
    throw;
  }
  control->SetParent(AParent);
  control->SetBounds(ALeft, ATop, AWidth, AHeight);
  return control;
}

// The mouse pointer's position in screen coordinates.
TPoint CursorPos();

// The TControl that stands for a widget: the widget itself or the nearest
// control above it (a native widget hosted by a control). Null when none.
TControl *FindControl(QWidget *Widget);

} // namespace lp

#include "HeaderEnd.h"
