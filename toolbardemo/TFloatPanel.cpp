#include "TFloatPanel.h"

#include "ComboBox.h"
#include "Form.h"
#include "ImageList.h"
#include "Screen.h"
#include "ScreenCanvas.h"
#include "SpeedButton.h"
#include "StringList.h"
#include "WindowSystem.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <utility>

using namespace lp;

namespace {

// Layout of a build, in pixels.
constexpr int Margin = 4;        // before the first control, on the running axis
constexpr int FloatingTop = 25;  // controls of a floating toolbar sit below its caption strip
constexpr int CaptionStrip = 20; // extra height of the floating window for that strip
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 22;
constexpr int VertAdvance = 22; // per button in a column
constexpr int HorzAdvance = 23; // per button in a row
constexpr int SeparatorGap = 5;
constexpr int FontBoxWidth = 124;
constexpr int SizeBoxWidth = 47;
constexpr int ComboHeight = 22;
constexpr int EndMargin = 5; // after the last control
// The cursor docks at an edge while it is nearer to it than this, on the
// one axis that crosses the edge.
constexpr int DockZone = 25;

const QString FontKind = QStringLiteral("C_FONT");
const QString SizeKind = QStringLiteral("C_SIZE");

bool IsComboKind(const String &Kind) {
  return Kind == FontKind || Kind == SizeKind;
}

const QStringList &FontSizes() {
  static const QStringList sizes{"8",  "9",  "10", "11", "12", "14", "16", "18",
                                 "20", "22", "24", "26", "28", "36", "48", "72"};
  return sizes;
}

// A dock panel per edge, indexed by TDropPosition (dpLeft .. dpBottom).
struct TEdge {
  const char *Name;
  TAlign DockAlign;
  TAlign ToolbarAlign;
  bool Vertical;
};
constexpr TEdge Edges[] = {
    {"FloatDockLeft", alLeft, alTop, true},
    {"FloatDockTop", alTop, alLeft, false},
    {"FloatDockRight", alRight, alTop, true},
    {"FloatDockBottom", alBottom, alLeft, false},
};
// The order in which the tidy step visits the dock panels.
constexpr TDropPosition TidyOrder[] = {dpRight, dpLeft, dpTop, dpBottom};

// The host's dock panel of an edge, or null. A component of the host that
// has the name but another class is a caller's mistake the platform reports
// as a failed cast.
TFloatDock *FindDock(TWinControl *Host, TDropPosition Edge) {
  TComponent *found = Host->FindComponent(QString::fromLatin1(Edges[Edge].Name));
  if (!found) return nullptr;
  auto *dock = dynamic_cast<TFloatDock *>(found);
  if (!dock) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
  return dock;
}

std::unique_ptr<std::vector<TFloatPnl *>> &Toolbars() {
  static std::unique_ptr<std::vector<TFloatPnl *>> list;
  return list;
}

void RegisterToolbar(TFloatPnl *Toolbar) {
  auto &list = Toolbars();
  if (!list) list = std::make_unique<std::vector<TFloatPnl *>>();
  list->push_back(Toolbar);
}

void UnregisterToolbar(TFloatPnl *Toolbar) {
  auto &list = Toolbars();
  if (!list) return;
  std::erase(*list, Toolbar);
  if (list->empty()) list.reset();
}

// The low 8 bits of a converted field, as the byte fields keep them.
Byte LowByte(const String &Text) {
  return static_cast<Byte>(StrToInt(Text) & 0xFF);
}

// A text field as written into an item string: ";" would split it, so it
// becomes ",".
String FieldText(String Text) {
  return Text.replace(u';', u',');
}

// Where a window of Width x Height asked at (X, Y) may go so that it can be
// reached: inside the work area of the monitor at (or nearest to) that
// point; a window larger than the area keeps its top-left corner inside.
TPoint Reachable(int X, int Y, int Width, int Height) {
  if (!Screen) return TPoint{X, Y};
  const TRect area = Screen->MonitorWorkArea(TPoint{X, Y});
  if (area.Width() <= 0 || area.Height() <= 0) return TPoint{X, Y};
  return TPoint{std::max(area.Left, std::min(X, area.Right - Width)),
                std::max(area.Top, std::min(Y, area.Bottom - Height))};
}

// The wheel turned over a toolbar's font or size box on its way elsewhere
// (the user scrolls the window, or merely passes over) must not change the
// font and fire the box's events; it does once the user put the focus there.
class TWheelGuard : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Event->type() != QEvent::Wheel || !Watched->isWidgetType()) return false;
    return !static_cast<QWidget *>(Watched)->hasFocus();
  }
};

void IgnoreWheelUnlessFocused(TComboBox *Combo) {
  auto *native = Combo->findChild<QComboBox *>();
  if (!native) return;
  // A wheel would first give the focus to a box that takes it so.
  if (native->focusPolicy() == Qt::WheelFocus) native->setFocusPolicy(Qt::StrongFocus);
  native->installEventFilter(new TWheelGuard(native));
}

// Whether the coordinate C lies in the zone of an edge at E.
bool InZone(int C, int E) {
  return C - DockZone < E && E < C + DockZone;
}

} // namespace

const std::vector<TFloatPnl *> *ToolbarList() {
  return Toolbars().get();
}

// ---------------------------------------------------------------------------
// Construction

TFloatPnl::TFloatPnl(TComponent *AOwner)
    : TCustomPanel(AOwner), FItems(std::make_unique<TStringList>()) {
  SetAlign(alTop);
  SetHeight(32);
  SetCaption(QStringLiteral("Floating Toolbar"));
  // A control has no parent while it is constructed: the floating window
  // gets no owner, and the toolbar deletes it itself.
  FFloatWindow = CreateForm<TForm>(nullptr);
  // Closing the floating window (the window manager's close) hides the
  // toolbar with it, as clearing its box in the dialog does, so VisibleDock
  // never claims a toolbar nobody can see. The window itself only hides.
  FFloatWindow->OnClose = [this](TObject *, TCloseAction &Action) {
    Action = caHide;
    if (Parent() != FFloatWindow.data() || !FVisibleDock) return;
    FVisibleDock = false;
    SetVisible(false);
  };
  FHostControl = Parent();
  FVisibleDock = Visible();
  RegisterToolbar(this);
  // A floating window must stay where it can be grabbed when the screens
  // change under it while the program runs.
  for (QScreen *screen : QGuiApplication::screens()) WatchScreen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *Added) {
    WatchScreen(Added);
    KeepReachable();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { KeepReachable(); });
}

TFloatPnl::~TFloatPnl() {
  UnregisterToolbar(this);
  EndDrag();
  DrawOutline(Rect(0, 0, 0, 0));
  if (TForm *window = FFloatWindow.data()) {
    // A floating toolbar is a child of its window: leave it first, so that
    // deleting the window does not delete this half-destroyed toolbar.
    if (Parent() == window) SetParent(nullptr);
    delete window;
  }
  if (FSmallImageList) RemoveFreeNotification(FSmallImageList);
}

void TFloatPnl::SetSmallImageList(TImageList *Value) {
  if (Value == FSmallImageList) return;
  if (FSmallImageList) RemoveFreeNotification(FSmallImageList);
  FSmallImageList = Value;
  if (Value) FreeNotification(Value);
}

void TFloatPnl::Notification(TComponent *AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSmallImageList) FSmallImageList = nullptr;
}

void TFloatPnl::SetItems(const TStringList *Value) {
  FItems->SetLines(Value ? Value->Lines() : QStringList());
  Loaded();
}

void TFloatPnl::SetVisibleDock(bool Value) {
  if (Value == FVisibleDock) return;
  FVisibleDock = Value;
  SetVisible(Value);
  DockToolbar(0, 0);
}

void TFloatPnl::Loaded() {
  TCustomPanel::Loaded();
  // This build has no form designer, so a toolbar is never in design state:
  // it always builds and docks at its DropPos.
  BuildControls();
  DockToolbar(0, 0);
}

void TFloatPnl::TextChanged() {
  // A new caption does not repaint by itself: a floating toolbar shows it at
  // its next repaint (the panel would repaint at once).
}

// ---------------------------------------------------------------------------
// Item strings

TFlButton TFloatPnl::ReadItem(int Index) const {
  const QStringList fields = FItems->Strings(Index).split(u';');
  // Fields missing at the end of a short line read as empty or zero; fields
  // after the eighth are ignored.
  auto field = [&](int i) { return i < fields.size() ? fields[i] : String(); };
  auto present = [&](int i) { return i < fields.size(); };
  TFlButton item;
  item.ImageIndex = StrToInt(field(0));
  item.Hint = field(1);
  if (present(2)) item.Enabled = LowByte(field(2));
  item.Name = field(3);
  item.ComboKind = field(4);
  item.Text = field(5);
  if (!TryStrToInt(field(6), item.GroupIndex)) item.GroupIndex = 0;
  if (present(7)) item.Down = LowByte(field(7));
  return item;
}

void TFloatPnl::WriteItem(int Index, const TFlButton &Item) {
  const QStringList fields{IntToStr(Item.ImageIndex), FieldText(Item.Hint),
                           IntToStr(Item.Enabled),    FieldText(Item.Name),
                           FieldText(Item.ComboKind), FieldText(Item.Text),
                           IntToStr(Item.GroupIndex), IntToStr(Item.Down)};
  FItems->SetStrings(Index, fields.join(u';'));
}

// ---------------------------------------------------------------------------
// Building

void TFloatPnl::BuildControls() {
  // First pass, while the controls of the last build still exist: normalise
  // every line and carry each combo box's text into its line. A bad line
  // throws here, before anything is destroyed.
  for (int i = 0; i < FItems->Count(); ++i) {
    if (FItems->Strings(i).isEmpty()) continue;
    TFlButton item = ReadItem(i);
    if (IsComboKind(item.ComboKind)) {
      if (auto *combo = dynamic_cast<TComboBox *>(BuiltControl(item.Name)))
        item.Text = combo->Text();
    }
    WriteItem(i, item);
  }

  RemoveBuiltControls();

  const bool vertical = FDropPos == dpLeft || FDropPos == dpRight;
  const int cross = FDropPos == dpFloat ? FloatingTop : Margin;
  int p = Margin, h = Margin, v = Margin, n = 0, w = 0;
  for (int i = 0; i < FItems->Count(); ++i) {
    if (FItems->Strings(i).isEmpty()) {
      p += SeparatorGap;
      v += SeparatorGap;
      h += SeparatorGap;
      continue;
    }
    const TFlButton item = ReadItem(i);
    ++n;
    if (IsComboKind(item.ComboKind)) {
      const int width = item.ComboKind == FontKind ? FontBoxWidth : SizeBoxWidth;
      if (vertical) {
        // A column has no room for a box: the item shows as its button.
        CreateButton(item, Margin, p, true);
        p += VertAdvance;
      } else {
        CreateCombo(item, p, cross, width);
        p += width;
      }
      w = width;
      v += ButtonHeight;
      h += w;
    } else if (item.ComboKind.isEmpty()) {
      if (vertical) {
        CreateButton(item, Margin, p, false);
        p += VertAdvance;
      } else {
        CreateButton(item, p, cross, false);
        p += HorzAdvance;
      }
      h += HorzAdvance;
      v += VertAdvance;
    }
    // Any other kind builds nothing but still counts as an item.
  }
  // Each item adds one pixel to both lengths.
  FVertHeight = v + EndMargin + n;
  FHorzWidth = h + EndMargin + n;
}

void TFloatPnl::CreateButton(const TFlButton &Item, int X, int Y, bool Hidden) {
  auto *button = new TSpeedButton(this);
  FBuiltControls.emplace_back(button);
  if (Hidden) button->SetVisible(false);
  button->SetBounds(X, Y, button->Width(), button->Height());
  TBitmap glyph;
  glyph.Canvas()->Brush()->SetStyle(bsSolid);
  // A glyph that cannot be had (no image list, an index it does not hold)
  // leaves the button without a picture.
  if (FSmallImageList) {
    try {
      FSmallImageList->GetBitmap(Item.ImageIndex, &glyph);
    } catch (const Exception &) {
    }
  }
  button->SetGlyph(&glyph);
  // A name the platform refuses (not an identifier, or taken by another
  // control of this toolbar) leaves the button unnamed.
  try {
    button->SetName(Item.Name);
  } catch (const EComponentError &) {
  }
  button->SetBounds(X, Y, ButtonWidth, ButtonHeight);
  button->SetNumGlyphs(1);
  button->SetParentShowHint(false);
  button->SetShowHint(true);
  button->SetHint(Item.Hint);
  button->SetEnabled(Item.Enabled != 0);
  button->SetGroupIndex(Item.GroupIndex);
  button->SetDown(Item.Down != 0);
  button->SetVisible(true);
  button->OnClick = Bind(this, &TFloatPnl::ButtonClick);
  // The parent comes last: a group keeps one button down through its common
  // parent, so two items of one group marked down both start pressed.
  button->SetParent(this);
}

void TFloatPnl::CreateCombo(const TFlButton &Item, int X, int Y, int Width) {
  auto *combo = new TComboBox(this);
  FBuiltControls.emplace_back(combo);
  combo->SetVisible(false);
  combo->SetParent(this);
  combo->SetItems(QStringList());
  combo->SetText(String());
  if (Item.ComboKind == FontKind)
    combo->SetItems(Screen ? Screen->Fonts() : QStringList());
  else
    combo->SetItems(FontSizes());
  try {
    combo->SetName(Item.Name);
  } catch (const EComponentError &) {
  }
  combo->SetBounds(X, Y, Width, ComboHeight);
  combo->SetParentShowHint(false);
  combo->SetText(Item.Text);
  combo->SetShowHint(true);
  combo->SetHint(Item.Hint);
  combo->SetEnabled(Item.Enabled != 0);
  combo->SetVisible(true);
  combo->OnClick = Bind(this, &TFloatPnl::ButtonClick);
  combo->OnChange = Bind(this, &TFloatPnl::ComboChange);
  IgnoreWheelUnlessFocused(combo);
}

// ---------------------------------------------------------------------------
// Docking

void TFloatPnl::DrawOutline(const TRect &R) {
  TScreenCanvas canvas;
  canvas.DrawFocusRect(FLastOutline);
  canvas.DrawFocusRect(R);
  FLastOutline = R;
}

void TFloatPnl::DockToolbar(int X, int Y) {
  const TPoint cursor = DragCursor();
  if (!FHostControl) FHostControl = Parent();
  DrawOutline(Rect(0, 0, 0, 0));
  // A toolbar that never had a parent has no host: nothing to dock at.
  if (!FHostControl) return;
  if (FDropPos == dpFloat) {
    if (X != 0 || Y != 0)
      Float(cursor.X, cursor.Y);
    else
      Float(FFloatPosX, FFloatPosY);
  } else {
    DockAt(FDropPos);
  }
  TidyDocks();
}

void TFloatPnl::FloatAt(int X, int Y) {
  if (!FHostControl) FHostControl = Parent();
  if (!FHostControl) return;
  DrawOutline(Rect(0, 0, 0, 0));
  if (FDropPos != dpFloat || Parent() != FFloatWindow.data()) {
    FDropPos = dpFloat;
    BuildControls();
  }
  Float(X, Y);
  TidyDocks();
}

void TFloatPnl::DockAt(TDropPosition Edge) {
  const TEdge &edge = Edges[Edge];
  TFloatDock *dock = FindDock(FHostControl, Edge);
  if (!dock) {
    dock = new TFloatDock(FHostControl);
    dock->SetName(QString::fromLatin1(edge.Name));
    dock->SetParent(FHostControl);
    dock->SetCaption(String());
    dock->SetAlign(edge.DockAlign);
    if (edge.Vertical)
      dock->SetWidth(FVertWidth);
    else
      dock->SetHeight(FHorzHeight);
    dock->SetVisible(true);
  }
  SetParent(dock);
  SetAlign(edge.ToolbarAlign);
  if (edge.Vertical) {
    SetWidth(FVertWidth);
    SetHeight(FVertHeight);
  } else {
    SetWidth(FHorzWidth);
    SetHeight(FHorzHeight);
  }
  SetBevelOuter(bvRaised);
  if (FFloatWindow) FFloatWindow->Hide();
}

void TFloatPnl::Float(int X, int Y) {
  TForm *window = FFloatWindow.data();
  if (!window) return;
  const int width = FHorzWidth, height = FHorzHeight + CaptionStrip;
  // The window never opens where its caption strip cannot be reached.
  const TPoint place = Reachable(X, Y, width, height);
  window->SetBorderStyle(bsNone);
  window->SetFormStyle(fsStayOnTop);
  // The window belongs to the host's window: above it only, hidden with it
  // when it is minimised, out of the task list, never taking the focus.
  if (TWinControl *host = FHostControl.data())
    window->SetPopupParent(dynamic_cast<TCustomForm *>(host->window()));
  // A window on show moved and hidden at once races with its hiding: the
  // window manager may withdraw it before it moved while Qt records the new
  // place, and showing it there later then asks for no move at all. The
  // window of a hidden toolbar takes its place when it shows again.
  const bool moves = Visible() || !window->Visible();
  if (moves) window->SetBounds(place.X, place.Y, width, height);
  window->SetCaption(QStringLiteral("Floating Toolbar"));
  SetBevelOuter(bvRaised);
  SetParent(window);
  SetAlign(alClient);
  // Qt's record of a window shown before can be stale (the window manager
  // framed it at the screen's origin first), and Qt then sends no move to a
  // place it believes the window at: a window re-shown from the dialog stayed
  // where it was hidden. The window system is told the place itself, before
  // the window shows, so that it maps there.
  if (moves && Visible()) PlaceNativeWindow(window, place.X, place.Y);
  window->SetVisible(Visible());
}

void TFloatPnl::TidyDocks() {
  for (TDropPosition edge : TidyOrder) {
    TFloatDock *dock = FindDock(FHostControl, edge);
    if (!dock) continue;
    if (dock->ControlCount() == 0) {
      delete dock;
      continue;
    }
    // A dock panel shows while any of its toolbars shows.
    bool anyToolbar = false, anyVisible = false;
    for (int i = 0; i < dock->ControlCount(); ++i) {
      if (auto *toolbar = dynamic_cast<TFloatPnl *>(dock->Controls(i))) {
        anyToolbar = true;
        anyVisible = anyVisible || toolbar->Visible();
      }
    }
    if (anyToolbar) dock->SetVisible(anyVisible);
  }
}

// ---------------------------------------------------------------------------
// Dock panels

void TFloatDock::AlignControls(TControl *Moved, TRect &R) {
  const bool vertical = Align() == alLeft || Align() == alRight;
  std::vector<TFloatPnl *> toolbars;
  int total = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    auto *toolbar = dynamic_cast<TFloatPnl *>(Controls(i));
    if (!toolbar || !toolbar->Visible() || toolbar->IsDestroying()) continue;
    toolbars.push_back(toolbar);
    total += vertical ? toolbar->Height() : toolbar->Width();
  }
  const int room = vertical ? R.Height() : R.Width();
  const int inset = vertical ? Width() - R.Width() : Height() - R.Height();
  // The thickness the panel is made with, across the edge.
  const int base = toolbars.empty() ? (vertical ? Width() : Height())
                                    : (vertical ? toolbars.front()->VertWidth()
                                                : toolbars.front()->HorzHeight());
  auto setThickness = [&](int Value) {
    if (vertical && Width() != Value)
      SetWidth(Value);
    else if (!vertical && Height() != Value)
      SetHeight(Value);
  };
  if (toolbars.size() <= 1 || total <= room) {
    setThickness(base);
    // The client rectangle follows the panel back to one line's thickness.
    if (vertical)
      R.Right = R.Left + base - inset;
    else
      R.Bottom = R.Top + base - inset;
    TPanel::AlignControls(Moved, R);
    return;
  }

  // Order on the edge: line by line, along each line; the toolbar that moved
  // goes first among equals, as the panel's own alignment has it.
  if (Moved) {
    auto it = std::find(toolbars.begin(), toolbars.end(), Moved);
    if (it != toolbars.end()) std::rotate(toolbars.begin(), it, it + 1);
  }
  auto key = [vertical](const TFloatPnl *T) {
    return vertical ? std::pair(T->Left(), T->Top()) : std::pair(T->Top(), T->Left());
  };
  std::stable_sort(toolbars.begin(), toolbars.end(),
                   [&](const TFloatPnl *A, const TFloatPnl *B) { return key(A) < key(B); });
  const int thickness = base - inset;
  int line = 0, along = 0;
  for (TFloatPnl *toolbar : toolbars) {
    const int length = vertical ? toolbar->Height() : toolbar->Width();
    if (along > 0 && along + length > room) {
      ++line;
      along = 0;
    }
    if (vertical)
      toolbar->SetBounds(R.Left + line * thickness, R.Top + along, thickness, length);
    else
      toolbar->SetBounds(R.Left + along, R.Top + line * thickness, length, thickness);
    along += length;
  }
  setThickness((line + 1) * thickness + inset);
}

// ---------------------------------------------------------------------------
// Painting and events

void TFloatPnl::Paint() {
  // The panel's own painting without its caption text.
  PaintPanel(false);
  if (FDropPos != dpFloat) return;

  // The caption strip of a floating toolbar, above its row of controls.
  TCanvas *canvas = Canvas();
  canvas->Font()->SetName(QStringLiteral("MS Sans Serif"));
  canvas->Font()->SetSize(8);
  canvas->Font()->SetStyle(fsBold);
  canvas->Font()->SetColor(clWhite);
  canvas->Brush()->SetColor(clActiveCaption);
  canvas->Pen()->SetColor(clActiveCaption);
  const TRect strip = Rect(Margin, Margin, Width() - Margin, CaptionStrip);
  canvas->Rectangle(strip);
  canvas->TextRect(strip, Margin + 1, Margin + 1, Caption());
}

TControl *TFloatPnl::BuiltControl(const String &Name) const {
  if (Name.isEmpty()) return nullptr;
  for (const QPointer<TControl> &control : FBuiltControls)
    if (control && control->Name().compare(Name, Qt::CaseInsensitive) == 0) return control.data();
  return nullptr;
}

void TFloatPnl::RemoveBuiltControls() {
  // Only what the last build made: a component someone else gave the toolbar
  // as owner is theirs to keep. Newest first, as an owner deletes.
  std::vector<QPointer<TControl>> built = std::exchange(FBuiltControls, {});
  for (auto it = built.rbegin(); it != built.rend(); ++it) {
    TControl *control = it->data();
    if (!control) continue;
    if (FControlEvents == 0) {
      delete control;
      continue;
    }
    // Deleting the control whose click is still on its way would pull it
    // from under the code that raised the click.
    RemoveComponent(control);
    control->SetVisible(false);
    control->SetParent(nullptr);
    control->deleteLater();
  }
}

namespace {
// Counts an event of a built control while its handler runs; the toolbar
// itself may be gone when the handler returns.
class TControlEventScope {
public:
  TControlEventScope(TFloatPnl *Toolbar, int &Depth) : FToolbar(Toolbar), FDepth(Depth) {
    ++FDepth;
  }
  ~TControlEventScope() {
    if (FToolbar) --FDepth;
  }
  TControlEventScope(const TControlEventScope &) = delete;
  TControlEventScope &operator=(const TControlEventScope &) = delete;

private:
  QPointer<TFloatPnl> FToolbar;
  int &FDepth;
};
} // namespace

void TFloatPnl::ButtonClick(TObject *Sender) {
  TControlEventScope scope(this, FControlEvents);
  Fire(OnButtonClick, Sender);
}

void TFloatPnl::ComboChange(TObject *Sender) {
  TControlEventScope scope(this, FControlEvents);
  Fire(OnChange, Sender);
}

// ---------------------------------------------------------------------------
// Dragging

TRect TFloatPnl::OutlineAt(int Left, int Top) const {
  switch (FDropPos) {
  case dpLeft:
  case dpRight:
    return Rect(Left, Top, Left + FVertWidth, Top + FVertHeight);
  case dpFloat:
    return Rect(Left, Top, Left + FHorzWidth, Top + FHorzHeight + CaptionStrip);
  default:
    return Rect(Left, Top, Left + FHorzWidth, Top + FHorzHeight);
  }
}

TRect TFloatPnl::HostScreenBounds() const {
  TWinControl *host = FHostControl.data();
  if (host->isWindow())
    return Rect(host->Left(), host->Top(), host->Left() + host->Width(),
                host->Top() + host->Height());
  // A host inside a window: its own bounds are relative to its parent, and
  // the cursor is in screen coordinates.
  const QPoint origin = host->mapToGlobal(QPoint(0, 0));
  return Rect(origin.x(), origin.y(), origin.x() + host->Width(), origin.y() + host->Height());
}

void TFloatPnl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A drag whose end never reached us (its release went elsewhere) ends
  // here at the latest; the new press starts from where the toolbar is.
  CancelDrag();
  const TPoint cursor = DragCursor();
  FPressX = X;
  FPressY = Y;
  FDropPos = PlacedAt();
  FPressDropPos = FDropPos;
  BeginDrag(Button);
  DrawOutline(OutlineAt(cursor.X - X, cursor.Y - Y));
  TCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TFloatPnl::MouseMove(TShiftState Shift, int X, int Y) {
  // The base's handling (OnMouseMove) is left out on purpose, whatever the
  // shift state: the toolbar's surface is a drag handle and nothing else.
  if (Shift != ssLeft || !FDragging) return;
  const TPoint cursor = DragCursor();
  FDropPos = dpFloat;
  if (!FHostControl) FHostControl = Parent();
  if (FHostControl) {
    const TRect host = HostScreenBounds();
    if (InZone(cursor.X, host.Left)) FDropPos = dpLeft;
    if (InZone(cursor.X, host.Right)) FDropPos = dpRight;
    if (InZone(cursor.Y, host.Top)) FDropPos = dpTop;
    if (InZone(cursor.Y, host.Bottom)) FDropPos = dpBottom;
  }
  DrawOutline(OutlineAt(cursor.X, cursor.Y));
}

void TFloatPnl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A release after a cancelled drag (or of a press the toolbar never saw)
  // leaves the toolbar where it is.
  if (!FDragging) {
    TCustomPanel::MouseUp(Button, Shift, X, Y);
    return;
  }
  EndDrag();
  try {
    BuildControls();
  } catch (...) {
    // The toolbar stays where it was, so its edge is the one it had at the
    // press (a later docking step must not lay the old controls out for the
    // edge the drag reached); the outline must not stay on the screen.
    FDropPos = FPressDropPos;
    DrawOutline(Rect(0, 0, 0, 0));
    throw;
  }
  DockToolbar(X, Y);
  TCustomPanel::MouseUp(Button, Shift, X, Y);
}

bool TFloatPnl::event(QEvent *Event) {
  switch (Event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseMove: {
    // The event carries the pointer's place as the window system reported
    // it; asking the window system again costs a round trip at every move
    // of a drag, and answers with where the pointer has gone since.
    const QPoint p = static_cast<QMouseEvent *>(Event)->globalPosition().toPoint();
    const std::optional<TPoint> outer = std::exchange(FEventCursor, TPoint{p.x(), p.y()});
    QPointer<TFloatPnl> alive(this);
    const bool result = TCustomPanel::event(Event);
    if (alive) FEventCursor = outer;
    return result;
  }
  default:
    return TCustomPanel::event(Event);
  }
}

TPoint TFloatPnl::DragCursor() const {
  return FEventCursor ? *FEventCursor : CursorPos();
}

void TFloatPnl::WatchScreen(QScreen *Watched) {
  connect(Watched, &QScreen::availableGeometryChanged, this, [this] { KeepReachable(); });
  connect(Watched, &QScreen::geometryChanged, this, [this] { KeepReachable(); });
}

void TFloatPnl::KeepReachable() {
  TForm *window = FFloatWindow.data();
  if (FDropPos != dpFloat || !window || !window->Visible() || Parent() != window) return;
  // Where the window really is: Qt's own record of a window shown again and
  // moved at once was seen at (0, 0) while the window stood at the drop
  // point, and a decision made on it left the window mostly off the screen.
  const TRect real = ReportedFrameRect(window);
  if (real.Width() <= 0 || real.Height() <= 0) return;
  const int width = window->Width(), height = window->Height();
  const TPoint place = Reachable(real.Left, real.Top, width, height);
  if (place.X == real.Left && place.Y == real.Top) return;
  // A move to the place Qt already believes the window at would be dropped
  // as no change: bring Qt's record in line with the real place first.
  if (window->Left() != real.Left || window->Top() != real.Top)
    window->SetBounds(real.Left, real.Top, width, height);
  window->SetBounds(place.X, place.Y, width, height);
}

// ---------------------------------------------------------------------------
// Ending a drag early

// While a drag is under way the toolbar sees every event of the application
// first. Qt delivers the moves and the release to the pressed widget only
// while nothing else takes the mouse: a modal window opening swallows the
// release, a window closing under the cursor or another program grabbing
// the pointer takes it elsewhere. Without a watch the outline would stay on
// the screen for good and DropPos would keep the edge the drag last reached.
class TFloatPnl::TDragWatch : public QObject {
public:
  explicit TDragWatch(TFloatPnl *Toolbar) : QObject(Toolbar), FToolbar(Toolbar) {}

  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (!FToolbar->FDragging) return false;
    switch (Event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent *>(Event)->key() != Qt::Key_Escape) return false;
      FToolbar->CancelDrag();
      return true; // Esc ends the drag and nothing else
    case QEvent::WindowBlocked:
      FToolbar->CancelDrag();
      return false;
    case QEvent::ApplicationStateChange:
      if (qGuiApp->applicationState() != Qt::ApplicationActive) FToolbar->CancelDrag();
      return false;
    case QEvent::Hide:
    case QEvent::Close:
      if (Watched == FToolbar || Watched == FToolbar->window() ||
          (FToolbar->FHostControl && Watched == FToolbar->FHostControl->window()))
        FToolbar->CancelDrag();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      // Widgets only: the window that carries a widget's event sees it first.
      if (!Watched->isWidgetType()) return false;
      const auto *mouse = static_cast<QMouseEvent *>(Event);
      // The toolbar's own release of the pressed button ends the drag there.
      if (Watched == FToolbar && Event->type() == QEvent::MouseButtonRelease &&
          mouse->button() == FToolbar->FDragButton)
        return false;
      // The button is no longer held (its release went elsewhere), or the
      // mouse speaks to another widget: the drag lost the mouse.
      if (!(mouse->buttons() & FToolbar->FDragButton) || Watched != FToolbar)
        FToolbar->CancelDrag();
      return false;
    }
    default:
      return false;
    }
  }

private:
  TFloatPnl *FToolbar;
};

void TFloatPnl::BeginDrag(TMouseButton Button) {
  if (!qApp) return;
  if (!FDragWatch) FDragWatch = new TDragWatch(this);
  FDragButton = Button == mbRight    ? Qt::RightButton
                : Button == mbMiddle ? Qt::MiddleButton
                                     : Qt::LeftButton;
  FDragging = true;
  qApp->installEventFilter(FDragWatch);
}

void TFloatPnl::EndDrag() {
  if (!FDragging) return;
  FDragging = false;
  if (qApp && FDragWatch) qApp->removeEventFilter(FDragWatch);
}

void TFloatPnl::CancelDrag() {
  if (!FDragging) return;
  EndDrag();
  DrawOutline(Rect(0, 0, 0, 0));
  FDropPos = FPressDropPos;
}

TDropPosition TFloatPnl::PlacedAt() const {
  if (FFloatWindow && Parent() == FFloatWindow.data()) return dpFloat;
  if (auto *dock = dynamic_cast<TFloatDock *>(Parent())) {
    for (TDropPosition edge : TidyOrder)
      if (dock->Name().compare(QString::fromLatin1(Edges[edge].Name), Qt::CaseInsensitive) == 0)
        return edge;
  }
  return FDropPos;
}

// ---------------------------------------------------------------------------
// The layout kept between runs

namespace {
const QString LayoutGroup = QStringLiteral("Toolbars/%1");
} // namespace

void SaveToolbarLayout(QSettings &Settings) {
  const std::vector<TFloatPnl *> *toolbars = ToolbarList();
  if (!toolbars) return;
  for (TFloatPnl *toolbar : *toolbars) {
    if (toolbar->Name().isEmpty()) continue;
    Settings.beginGroup(LayoutGroup.arg(toolbar->Name()));
    const TForm *window = toolbar->FloatWindow();
    const bool floating = window && toolbar->Parent() == window;
    Settings.setValue(QStringLiteral("DropPos"), static_cast<int>(toolbar->DropPos()));
    // Floating: the window's corner on the screen; docked: the place on the
    // edge's panel, whose order of places is the order of the toolbars.
    Settings.setValue(QStringLiteral("Left"), floating ? window->Left() : toolbar->Left());
    Settings.setValue(QStringLiteral("Top"), floating ? window->Top() : toolbar->Top());
    Settings.setValue(QStringLiteral("VisibleDock"), toolbar->VisibleDock());
    Settings.endGroup();
  }
}

bool RestoreToolbarLayout(QSettings &Settings) {
  const std::vector<TFloatPnl *> *toolbars = ToolbarList();
  if (!toolbars) return false;
  struct TSaved {
    QPointer<TFloatPnl> Toolbar;
    TDropPosition Where;
    int Left, Top;
    bool Visible;
  };
  std::vector<TSaved> saved;
  for (TFloatPnl *toolbar : *toolbars) {
    if (toolbar->Name().isEmpty()) continue;
    Settings.beginGroup(LayoutGroup.arg(toolbar->Name()));
    bool okWhere = false, okLeft = false, okTop = false;
    const int where = Settings.value(QStringLiteral("DropPos")).toInt(&okWhere);
    const int left = Settings.value(QStringLiteral("Left")).toInt(&okLeft);
    const int top = Settings.value(QStringLiteral("Top")).toInt(&okTop);
    const bool visible = Settings.value(QStringLiteral("VisibleDock"), true).toBool();
    Settings.endGroup();
    if (!okWhere || !okLeft || !okTop || where < dpLeft || where > dpFloat) continue;
    saved.push_back(TSaved{toolbar, static_cast<TDropPosition>(where), left, top, visible});
  }
  // Docked toolbars first, each at its saved place on its panel, so that
  // every panel orders its toolbars as they were; then the floating ones.
  for (const TSaved &s : saved) {
    TFloatPnl *toolbar = s.Toolbar.data();
    if (!toolbar || s.Where == dpFloat) continue;
    toolbar->SetDropPos(s.Where);
    toolbar->BuildControls();
    toolbar->DockToolbar(0, 0);
    toolbar->SetBounds(s.Left, s.Top, toolbar->Width(), toolbar->Height());
  }
  for (const TSaved &s : saved) {
    TFloatPnl *toolbar = s.Toolbar.data();
    if (toolbar && s.Where == dpFloat) toolbar->FloatAt(s.Left, s.Top);
  }
  for (const TSaved &s : saved)
    if (TFloatPnl *toolbar = s.Toolbar.data()) toolbar->SetVisibleDock(s.Visible);
  return !saved.empty();
}
