// TFloatPanel: a toolbar panel that builds its buttons and font boxes from
// item strings and docks itself at an edge of its host window or floats in a
// small window of its own.
//
// The unit knows nothing of any program that uses it.
#pragma once

#include "Panel.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QSettings;
namespace lp {
class TForm;
class TImageList;
class TStringList;
} // namespace lp
using namespace lp;

// Where a toolbar sits, or during a drag where it will go. Stored in one byte.
enum TDropPosition : Byte { dpLeft = 0, dpTop = 1, dpRight = 2, dpBottom = 3, dpFloat = 4 };

// One item string read into its eight fields. An item string is the fields in
// this order, as text, joined by ";":
//   ImageIndex;Hint;Enabled;Name;ComboKind;Text;GroupIndex;Down
// "2;New;255;C_NEW;;;0;0" is a speed button with glyph 2 and tool tip "New";
// "5;Font;1;C_FONT;C_FONT;Arial;0;0" the font-name box showing "Arial".
struct TFlButton {
  int ImageIndex = 0; // glyph in the toolbar's SmallImageList
  String Hint;        // tool tip
  Byte Enabled = 0;   // 0 disabled, any other value enabled (kept as written)
  String Name;        // component name of the control built for it
  String ComboKind;   // "" speed button, "C_FONT" / "C_SIZE" combo box, else none
  String Text;        // a combo box's edit text
  int GroupIndex = 0; // radio group of a speed button, 0 none
  Byte Down = 0;      // a grouped button starts pressed when not 0 (kept as written)
  friend bool operator==(const TFlButton &, const TFlButton &) = default;
};

// A dock panel along one edge of a host window; its class lets a toolbar
// tell its dock panels from other components of the host. The host owns it
// and is its parent.
//
// Its toolbars line up along the edge in one row (top, bottom) or column
// (left, right) by the panel's alignment, in their order on the edge. When
// they do not fit the edge's length, they wrap into further rows or columns
// of the same thickness, and the panel grows across the edge to hold them
// all, so no toolbar is ever cut off the window; it shrinks back once they
// fit again.
class TFloatDock : public TPanel {
public:
  explicit TFloatDock(TComponent *AOwner) : TPanel(AOwner) {}

protected:
  void AlignControls(TControl *Moved, TRect &Rect) override;
};

// The toolbar. Place it on a form (owner and parent), give it SmallImageList
// and Items, and leave it alone: its end-of-loading step (Loaded, also run by
// SetItems) builds one control per item line and docks it where DropPos says.
//
// Ownership: the toolbar owns Items, every control it builds (destroyed and
// created anew by each build) and its floating window; the host owns the dock
// panels. A build replaces only the controls the last build made: another
// component created with the toolbar as owner stays until the toolbar goes. SmallImageList is only
// referred to and forgotten when it dies.
//
// Docking: the host (the toolbar's parent at its first docking step, then
// fixed) gets at most four dock panels named "FloatDockLeft",
// "FloatDockRight", "FloatDockTop" and "FloatDockBottom", created when the
// first toolbar docks at that edge and destroyed once empty. A floating
// toolbar fills its own borderless, stay-on-top window, HorzWidth x
// HorzHeight + 20, kept inside the work area of the screen it opens on,
// and moved back inside when the screens change under it (a monitor goes,
// the desktop shrinks), so its caption strip can always be grabbed.
//
// Dragging: a press on the toolbar's own surface (its margins, gaps and,
// floating, its caption strip; its controls take their own input) shows an
// outline of the toolbar on the screen; moves with the left button alone
// carry the outline with its top-left corner at the cursor and set DropPos
// from the host's edges; the release rebuilds the toolbar for DropPos and
// docks or floats it there. Nothing is repainted while the outline moves.
//
// Errors: a bad number in field 1, 3 or 8 of a line throws EConvertError
// "'%s' is not a valid integer value" out of BuildControls (so out of Loaded
// and SetItems); the build then stops before any control is destroyed, and
// the toolbar keeps its controls, sizes and place. A host component with a
// dock panel's name that is not a dock panel throws EInvalidCast "Invalid
// class typecast" out of DockToolbar.
class TFloatPnl : public TCustomPanel {
public:
  // Registers the toolbar in ToolbarList. No controls until the first build;
  // aligned to the top, 32 high, captioned "Floating Toolbar", DropPos dpTop.
  explicit TFloatPnl(TComponent *AOwner);
  // Leaves ToolbarList (destroying it when this was the last toolbar), then
  // destroys its controls, its item list and its floating window.
  ~TFloatPnl() override;

  // Caption: the window text. Writing it never repaints by itself: a
  // floating toolbar shows a new caption at its next repaint.

  // Whether the toolbar shows. Writing another value sets Visible and runs
  // the docking step, which shows or hides the dock panel or the floating
  // window with it. Visible written directly does neither.
  bool VisibleDock() const { return FVisibleDock; }
  void SetVisibleDock(bool Value);

  TImageList *SmallImageList() const { return FSmallImageList; }
  // Takes effect at the next build.
  void SetSmallImageList(TImageList *Value);

  // The item strings, one control per non-empty line, an empty line a gap.
  // Lines changed here take effect at the next build.
  TStringList *Items() const { return FItems.get(); }
  // Copies Value's lines (null: none), then builds and docks (Loaded).
  void SetItems(const TStringList *Value);

  TDropPosition DropPos() const { return FDropPos; }
  // Takes effect at the next build or docking step.
  void SetDropPos(TDropPosition Value) { FDropPos = Value; }

  // Screen position of the floating window when the toolbar floats without
  // a drag. Take effect at the next docking step.
  int FloatPosX() const { return FFloatPosX; }
  void SetFloatPosX(int Value) { FFloatPosX = Value; }
  int FloatPosY() const { return FFloatPosY; }
  void SetFloatPosY(int Value) { FFloatPosY = Value; }

  // Raised with the clicked speed button or combo box (not the toolbar) as
  // sender; its component name is the item's Name. A choice from a combo
  // box's list raises OnButtonClick, then OnChange; typing raises OnChange.
  TNotifyEvent OnButtonClick;
  TNotifyEvent OnChange;

  // The line Index of Items as a record. Fields missing at the end of a short
  // line take the empty or zero value; fields beyond the eighth are ignored.
  // Field 7 that does not convert reads as 0. Throws EConvertError for field
  // 1, 3 or 8 that does not convert, and EListError for a bad index.
  TFlButton ReadItem(int Index) const;
  // Replaces line Index with Item written as its item string: numbers in
  // plain decimal, the byte fields 0..255. A ";" inside a text field is
  // written as "," so that the line always reads back as the same eight
  // fields. Throws EListError for a bad index.
  void WriteItem(int Index, const TFlButton &Item);

  // Builds the controls for the current DropPos from Items (see the class
  // comment for errors) and computes VertHeight and HorzWidth.
  void BuildControls();
  // Puts the toolbar where DropPos says: into the dock panel of that edge of
  // the host, or into the floating window. (X, Y) is the release point of a
  // drag in the toolbar's coordinates; (0, 0) means no drag, and a floating
  // toolbar then opens at (FloatPosX, FloatPosY), else at the cursor. Then
  // tidies the dock panels. Does nothing without a host.
  void DockToolbar(int X, int Y);
  // Floats the toolbar (DropPos dpFloat, rebuilt for the row when it sat
  // elsewhere) with its window's corner at screen (X, Y), or the nearest
  // place where the window is whole inside the work area. Then tidies the
  // dock panels. Does nothing without a host.
  void FloatAt(int X, int Y);
  // Moves the drag outline on the screen to Rect (screen coordinates): the
  // one drawn before is erased, Rect drawn; (0, 0, 0, 0) only erases.
  void DrawOutline(const TRect &Rect);

  // Sizes in both orientations: the vertical width and horizontal height are
  // 32; the lengths are written by each build (0 before the first).
  int VertWidth() const { return FVertWidth; }
  int VertHeight() const { return FVertHeight; }
  int HorzWidth() const { return FHorzWidth; }
  int HorzHeight() const { return FHorzHeight; }

  // The window whose edges the toolbar docks at (not owned); null until the
  // first docking step.
  TWinControl *HostControl() const { return FHostControl.data(); }
  // The toolbar's floating window (owned; hidden while docked).
  TForm *FloatWindow() const { return FFloatWindow; }
  // The outline drawn last, (0, 0, 0, 0) when none shows.
  TRect LastOutline() const { return FLastOutline; }
  // Where the last mouse press on the toolbar's own surface was, in its
  // coordinates.
  int PressX() const { return FPressX; }
  int PressY() const { return FPressY; }

  // Whether a drag is under way: from a press on the toolbar's own surface
  // until its release, or until something ends it early (CancelDrag).
  bool Dragging() const { return FDragging; }
  // Ends a drag without moving the toolbar: the outline goes, DropPos goes
  // back to the place the toolbar has, and the moves and the release still
  // to come change nothing. Runs by itself when the drag cannot end with a
  // release the toolbar sees: Esc, a modal window opening, the toolbar's or
  // the host's window closing, the application losing the mouse (a mouse
  // event elsewhere without the pressed button, the application going
  // inactive). Does nothing when no drag is under way.
  void CancelDrag();

protected:
  void Loaded() override;
  void Paint() override;
  // Notes where the pointer was at each mouse event while it is handled.
  bool event(QEvent *Event) override;

  // Any button: remembers (X, Y) as PressX/PressY and shows the outline at
  // the toolbar's own screen place, in the shape DropPos gives it.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Only with the left button alone held (no other button, no Shift, Ctrl or
  // Alt; anything else does nothing at all): DropPos becomes the edge whose
  // 49-pixel strip, centred on that edge of the host in screen coordinates,
  // holds the cursor -- left, then right, then top, then bottom, a later one
  // winning, so top and bottom win near corners -- or dpFloat; the outline
  // moves to the cursor in the shape of the new DropPos.
  void MouseMove(TShiftState Shift, int X, int Y) override;
  // Any button: rebuilds the controls for DropPos, then docks there (or
  // floats at the cursor; at (FloatPosX, FloatPosY) for a release at the
  // toolbar's own (0, 0)). A build that fails removes the outline and leaves
  // the toolbar where it was; the error goes on to the error box.
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void TextChanged() override;
  void Notification(TComponent *AComponent, TOperation Operation) override;

  // The handlers every built control gets: OnClick of speed buttons and
  // combo boxes, OnChange of combo boxes.
  void ButtonClick(TObject *Sender);
  void ComboChange(TObject *Sender);

private:
  // Removes the controls of the last build: deleted at once, or, while one of
  // them is raising its event (a handler that rebuilds the toolbar), hidden,
  // taken from owner and parent, and deleted once that event is done.
  void RemoveBuiltControls();
  // The control of the last build named Name (in any letter case), or null.
  TControl *BuiltControl(const String &Name) const;
  void CreateButton(const TFlButton &Item, int X, int Y, bool Hidden);
  void CreateCombo(const TFlButton &Item, int X, int Y, int Width);
  void DockAt(TDropPosition Edge);
  void Float(int X, int Y);
  void TidyDocks();
  // The outline with its top-left corner at (Left, Top) in DropPos's shape.
  TRect OutlineAt(int Left, int Top) const;
  // The host's bounds in screen coordinates (a window's outer frame).
  TRect HostScreenBounds() const;
  // Moves a shown floating window back inside the work area of its screen.
  void KeepReachable();
  void WatchScreen(QScreen *Screen);
  // Where the toolbar sits now, read from its parent: the edge of its dock
  // panel, dpFloat in its floating window, else DropPos.
  TDropPosition PlacedAt() const;
  // Where the pointer is for a drag's step: where it was at the mouse event
  // being handled, else where the window system says it is now.
  TPoint DragCursor() const;
  // Starts watching for what may end the drag of a press with Button early.
  void BeginDrag(TMouseButton Button);
  // Ends the drag's watch on the application's events.
  void EndDrag();

  // Watches the whole application's events while a drag is under way, for
  // whatever must end it early (see CancelDrag).
  class TDragWatch;
  friend class TDragWatch;
  TDragWatch *FDragWatch = nullptr; // a child QObject, created on the first drag
  bool FDragging = false;
  Qt::MouseButton FDragButton = Qt::NoButton;

  TRect FLastOutline;
  // The screen position of the mouse event being handled, if one is.
  std::optional<TPoint> FEventCursor;
  // The controls of the last build, in creation order (null once deleted by
  // someone else).
  std::vector<QPointer<TControl>> FBuiltControls;
  // How many events of built controls are being raised right now.
  int FControlEvents = 0;
  QPointer<TWinControl> FHostControl;
  TImageList *FSmallImageList = nullptr;
  std::unique_ptr<TStringList> FItems;
  QPointer<TForm> FFloatWindow;
  TDropPosition FDropPos = dpTop;
  int FFloatPosX = 0;
  int FFloatPosY = 0;
  bool FVisibleDock = true;
  int FPressX = 0;
  int FPressY = 0;
  // DropPos when the button went down; a failed release goes back to it.
  TDropPosition FPressDropPos = dpTop;
  int FVertHeight = 0;
  int FVertWidth = 32;
  int FHorzHeight = 32;
  int FHorzWidth = 0;
};

// Every live toolbar in order of construction (not owned). Null while no
// toolbar exists: the list comes with the first toolbar and goes with the
// last.
const std::vector<TFloatPnl *> *ToolbarList();

// The layout of the toolbars in ToolbarList, for a program that keeps it
// from one run to the next: each named toolbar's edge or floating window
// place, its place on its edge (which orders the toolbars there, line by
// line) and VisibleDock, in Settings' group "Toolbars/<Name>". A toolbar
// without a component name is neither saved nor restored.
void SaveToolbarLayout(QSettings &Settings);
// Puts every named toolbar of ToolbarList that Settings holds a layout for
// back where it was saved: rebuilt and docked at its edge in its order
// there, or floating at its window's place, brought within reach when that
// place is off every screen now (a layout from a bigger screen); then its
// VisibleDock. Values that make no sense (an unknown edge, no number) leave
// that toolbar as it is. Returns whether any toolbar was restored.
bool RestoreToolbarLayout(QSettings &Settings);
