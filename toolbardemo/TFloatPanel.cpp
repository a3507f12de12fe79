#include "TFloatPanel.h"

#include "ComboBox.h"
#include "Form.h"
#include "ImageList.h"
#include "Screen.h"
#include "ScreenCanvas.h"
#include "SpeedButton.h"
#include "StringList.h"

#include <QGuiApplication>
#include <QScreen>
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
  const TPoint cursor = CursorPos();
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
  window->SetBounds(place.X, place.Y, width, height);
  window->SetCaption(QStringLiteral("Floating Toolbar"));
  SetBevelOuter(bvRaised);
  SetParent(window);
  SetAlign(alClient);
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
  const TPoint cursor = CursorPos();
  FPressX = X;
  FPressY = Y;
  FPressDropPos = FDropPos;
  DrawOutline(OutlineAt(cursor.X - X, cursor.Y - Y));
  TCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TFloatPnl::MouseMove(TShiftState Shift, int X, int Y) {
  // The base's handling (OnMouseMove) is left out on purpose, whatever the
  // shift state: the toolbar's surface is a drag handle and nothing else.
  if (Shift != ssLeft) return;
  const TPoint cursor = CursorPos();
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

void TFloatPnl::WatchScreen(QScreen *Watched) {
  connect(Watched, &QScreen::availableGeometryChanged, this, [this] { KeepReachable(); });
  connect(Watched, &QScreen::geometryChanged, this, [this] { KeepReachable(); });
}

void TFloatPnl::KeepReachable() {
  TForm *window = FFloatWindow.data();
  if (FDropPos != dpFloat || !window || !window->Visible() || Parent() != window) return;
  const TPoint place = Reachable(window->Left(), window->Top(), window->Width(), window->Height());
  if (place.X != window->Left() || place.Y != window->Top())
    window->SetBounds(place.X, place.Y, window->Width(), window->Height());
}
