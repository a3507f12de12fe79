// Dragging a toolbar with the mouse: routed presses, moves and releases on
// the demo window, with the cursor placed on the screen for each, against a
// host whose outer frame is at screen (100, 100), 400 x 300.
#include "Application.h"
#include "ComboBox.h"
#include "FloatTest.h"
#include "ScreenCanvas.h"
#include "StringList.h"
#include "TFloatPanel.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The demo window moved to screen (100, 100) and sized 400 x 300, shown, and
// the mouse as a user holds it. Every event goes through the window system
// side of Qt to whatever widget is under (or has grabbed) the mouse, after
// the cursor was put where the event happens.
struct TDragHost {
  TApplication App;
  TForm2 *Form;
  QWindow *Window = nullptr;

  TDragHost() {
    App.CreateForm(Form2);
    Form = Form2;
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    // Once shown, so that the outer frame is the window system's own.
    Form->SetBounds(100, 100, 400, 300);
    EXPECT_EQ(Form->BoundsRect(), Rect(100, 100, 500, 400));
  }
  ~TDragHost() { Form2 = nullptr; }

  // A press on Toolbar at its own point (X, Y); the window that receives it
  // gets the moves and the release too, as Qt's implicit grab would.
  void Press(TFloatPnl *Toolbar, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
             Qt::KeyboardModifiers Keys = {}) {
    Window = Toolbar->window()->windowHandle();
    const QPoint screen = Toolbar->mapToGlobal(QPoint(X, Y));
    Held |= Button;
    Send(screen, Button, QEvent::MouseButtonPress, Keys);
  }
  void Move(TPoint Cursor, Qt::KeyboardModifiers Keys = {}) {
    Send(QPoint(Cursor.X, Cursor.Y), Qt::NoButton, QEvent::MouseMove, Keys);
  }
  void Release(TPoint Cursor, Qt::MouseButton Button = Qt::LeftButton,
               Qt::KeyboardModifiers Keys = {}) {
    Held &= ~Button;
    Send(QPoint(Cursor.X, Cursor.Y), Button, QEvent::MouseButtonRelease, Keys);
  }
  // Puts the cursor at Screen and hands the event to Qt where the window
  // system does. (QTest's mouse functions take a point at the window's
  // corner for its centre, and a press at a toolbar's own (0, 0) matters.)
  void Send(QPoint Screen, Qt::MouseButton Button, QEvent::Type Type, Qt::KeyboardModifiers Keys) {
    QCursor::setPos(Screen);
    // Far apart in time: no two presses make a double click.
    Timestamp += 1000;
    qt_handleMouseEvent(Window, Window->mapFromGlobal(Screen), Screen, Held, Button, Type, Keys,
                        Timestamp);
    QCoreApplication::processEvents();
  }
  Qt::MouseButtons Held;
  int Timestamp = 0;

  // A whole drag of Toolbar from its point (2, 10) (the margin before its
  // first control) over a few moves to Cursor.
  void Drag(TFloatPnl *Toolbar, TPoint Cursor) {
    Press(Toolbar, 2, 10);
    const QPoint start = Toolbar->mapToGlobal(QPoint(2, 10));
    for (int step = 1; step <= 3; ++step)
      Move(TPoint{start.x() + (Cursor.X - start.x()) * step / 3,
                  start.y() + (Cursor.Y - start.y()) * step / 3});
    Release(Cursor);
  }

  // Where the toolbar is: the name of its dock panel, or "float".
  std::string Place(TFloatPnl *Toolbar) const {
    if (Toolbar->Parent() == Toolbar->FloatWindow()) return "float";
    return Toolbar->Parent() ? Toolbar->Parent()->Name().toStdString() : "none";
  }
};

TRect ScreenRect(const TControl *Control) {
  const TPoint origin = Control->ClientToScreen(TPoint{0, 0});
  return Rect(origin.X, origin.Y, origin.X + Control->Width(), origin.Y + Control->Height());
}

const TRect NoOutline = Rect(0, 0, 0, 0);

// Where a release docks the top toolbar, by the cursor of the last move:
// within 24 pixels of an edge, measured across that edge only.
TEST(Drag, TheCursorPicksTheEdgeAtRelease) {
  const struct {
    const char *Name;
    TPoint Cursor;
    TDropPosition Want;
    const char *Place;
  } rows[] = {
      {"left", {110, 250}, dpLeft, "FloatDockLeft"},
      {"right: |520 - 500| = 20", {520, 250}, dpRight, "FloatDockRight"},
      {"top", {300, 76}, dpTop, "FloatDockTop"},
      {"bottom", {300, 424}, dpBottom, "FloatDockBottom"},
      {"25 from the left edge floats", {125, 250}, dpFloat, "float"},
      {"24 from the left edge docks", {124, 250}, dpLeft, "FloatDockLeft"},
      {"24 outside the left edge docks", {76, 250}, dpLeft, "FloatDockLeft"},
      {"25 outside the left edge floats", {75, 250}, dpFloat, "float"},
      {"corner: top wins over left", {110, 110}, dpTop, "FloatDockTop"},
      {"corner: bottom wins over left", {110, 395}, dpBottom, "FloatDockBottom"},
      {"far below, still left", {110, 900}, dpLeft, "FloatDockLeft"},
      {"far right of the host, level with its top", {900, 90}, dpTop, "FloatDockTop"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TDragHost host;
    TFloatPnl *toolbar = host.Form->FloatPnl1;
    host.Drag(toolbar, row.Cursor);
    EXPECT_EQ(toolbar->DropPos(), row.Want);
    EXPECT_EQ(host.Place(toolbar), row.Place);
    EXPECT_EQ(toolbar->FloatWindow()->Visible(), row.Want == dpFloat);
    EXPECT_EQ(toolbar->LastOutline(), NoOutline);
    EXPECT_TRUE(ScreenOutlines().empty()) << "no outline left on the screen";
    if (row.Want == dpFloat) {
      EXPECT_EQ(toolbar->FloatWindow()->BoundsRect(),
                Rect(row.Cursor.X, row.Cursor.Y, row.Cursor.X + 399, row.Cursor.Y + 52))
          << "the window's corner at the cursor";
    }
    // The top band goes when its only toolbar leaves it.
    EXPECT_EQ(host.Form->FindComponent("FloatDockTop") != nullptr, row.Want == dpTop);
  }
}

TEST(Drag, TheOutlineTakesTheShapeOfWhereTheToolbarWouldGo) {
  TDragHost host;
  TFloatPnl *toolbar = host.Form->FloatPnl1;
  const TRect own = ScreenRect(toolbar);
  host.Press(toolbar, 2, 10);
  // HorzWidth x HorzHeight at the toolbar's own corner.
  const TRect pressed = Rect(own.Left, own.Top, own.Left + 399, own.Top + 32);
  EXPECT_EQ(toolbar->LastOutline(), pressed);
  EXPECT_EQ(ScreenOutlines(), std::vector<TRect>{pressed});

  const struct {
    const char *Name;
    TPoint Cursor;
    TRect Want;
  } moves[] = {
      {"near the left edge: VertWidth x VertHeight", {110, 250}, Rect(110, 250, 142, 537)},
      {"floating: HorzWidth x HorzHeight + 20", {250, 200}, Rect(250, 200, 649, 252)},
      {"near the bottom edge", {300, 410}, Rect(300, 410, 699, 442)},
  };
  for (const auto &move : moves) {
    host.Move(move.Cursor);
    EXPECT_EQ(toolbar->LastOutline(), move.Want) << move.Name;
    EXPECT_EQ(ScreenOutlines(), std::vector<TRect>{move.Want}) << move.Name << ": one outline";
  }
  host.Release(TPoint{300, 410});
  EXPECT_TRUE(ScreenOutlines().empty());
  EXPECT_EQ(host.Place(toolbar), "FloatDockBottom");
}

// Only the left button alone drags: any other state leaves the outline and
// the drop position as the press made them, and the release re-docks the
// toolbar where it was.
TEST(Drag, MovesWithAnotherButtonOrAKeyHeldDoNothing) {
  const struct {
    const char *Name;
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Keys;
  } rows[] = {
      {"Shift", Qt::LeftButton, Qt::ShiftModifier},
      {"Ctrl", Qt::LeftButton, Qt::ControlModifier},
      {"Alt", Qt::LeftButton, Qt::AltModifier},
      {"the right button", Qt::RightButton, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TDragHost host;
    TFloatPnl *toolbar = host.Form->FloatPnl1;
    host.Press(toolbar, 2, 10, row.Button, row.Keys);
    const TRect pressed = toolbar->LastOutline();
    host.Move(TPoint{520, 250}, row.Keys);
    host.Move(TPoint{250, 250}, row.Keys);
    EXPECT_EQ(toolbar->DropPos(), dpTop);
    EXPECT_EQ(ScreenOutlines(), std::vector<TRect>{pressed});
    host.Release(TPoint{250, 250}, row.Button, row.Keys);
    EXPECT_EQ(host.Place(toolbar), "FloatDockTop");
    EXPECT_TRUE(ScreenOutlines().empty());
  }
}

TEST(Drag, APressAndReleaseWithoutAMoveDocksInPlace) {
  TDragHost host;
  TFloatPnl *toolbar = host.Form->FloatPnl2;
  const TRect before = toolbar->BoundsRect();
  host.Press(toolbar, 10, 2);
  const QPoint pressed = toolbar->mapToGlobal(QPoint(10, 2));
  host.Release(TPoint{pressed.x(), pressed.y()});
  EXPECT_EQ(host.Place(toolbar), "FloatDockLeft");
  EXPECT_EQ(toolbar->BoundsRect(), before);
  EXPECT_EQ(toolbar->ControlCount(), 10) << "rebuilt";
}

TEST(Drag, AFloatingToolbarMovesItsWindowByItsCaptionStrip) {
  TDragHost host;
  TFloatPnl *toolbar = host.Form->FloatPnl3;
  host.Drag(toolbar, TPoint{200, 200});
  TForm *window = toolbar->FloatWindow();
  ASSERT_EQ(host.Place(toolbar), "float");
  EXPECT_EQ(window->BoundsRect(), Rect(200, 200, 382, 252));

  // A press on the strip and a release without a move: the window's corner
  // goes to the cursor.
  host.Press(toolbar, 50, 10);
  host.Release(TPoint{260, 230});
  EXPECT_EQ(window->BoundsRect(), Rect(260, 230, 442, 282));
  EXPECT_EQ(host.Place(toolbar), "float");

  // A release at the toolbar's own (0, 0) counts as no drag: the window
  // opens at (FloatPosX, FloatPosY).
  toolbar->SetFloatPosX(40);
  toolbar->SetFloatPosY(50);
  const TRect corner = ScreenRect(toolbar);
  host.Press(toolbar, 0, 0);
  host.Release(TPoint{corner.Left, corner.Top});
  EXPECT_EQ((TPoint{window->Left(), window->Top()}), (TPoint{40, 50}));

  // And back into the host from the floating window.
  host.Drag(toolbar, TPoint{300, 395});
  EXPECT_EQ(host.Place(toolbar), "FloatDockBottom");
  EXPECT_FALSE(window->Visible());
}

TEST(Drag, AFloatingToolbarIsNeverLeftOutOfReach) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TDragHost host;
  TFloatPnl *toolbar = host.Form->FloatPnl3;
  TForm *window = toolbar->FloatWindow();
  auto inside = [&] {
    return window->Left() >= area.left() && window->Top() >= area.top() &&
           window->Left() + window->Width() <= area.right() + 1 &&
           window->Top() + window->Height() <= area.bottom() + 1;
  };
  // A release in the screen's bottom-right corner.
  host.Drag(toolbar, TPoint{area.right() - 2, area.bottom() - 2});
  ASSERT_EQ(host.Place(toolbar), "float");
  EXPECT_TRUE(inside()) << "window at " << window->Left() << "," << window->Top();
  EXPECT_EQ((TPoint{window->Left(), window->Top()}),
            (TPoint{area.right() + 1 - 182, area.bottom() + 1 - 52}));

  // A FloatPos outside every screen, used when the toolbar is shown again.
  toolbar->SetFloatPosX(-3000);
  toolbar->SetFloatPosY(area.bottom() + 5000);
  toolbar->SetVisibleDock(false);
  toolbar->SetVisibleDock(true);
  EXPECT_TRUE(window->Visible());
  EXPECT_TRUE(inside()) << "window at " << window->Left() << "," << window->Top();
}

// A rebuild at the release destroys the font box that has the keyboard
// focus; the box comes back with the text the user gave it.
TEST(Drag, ARebuildTakesTheFocusedFontBoxAndKeepsItsText) {
  TDragHost host;
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));
  TFloatPnl *toolbar = host.Form->FloatPnl1;
  auto *font = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_FONT"));
  ASSERT_NE(font, nullptr);
  font->SetFocus();
  font->SetText("Courier");
  ASSERT_TRUE(font->Focused());

  host.Drag(toolbar, TPoint{520, 250});
  ASSERT_EQ(host.Place(toolbar), "FloatDockRight");
  EXPECT_EQ(dynamic_cast<TComboBox *>(toolbar->FindComponent("C_FONT")), nullptr)
      << "a button in a column";
  QTest::keyClick(host.Form->windowHandle(), Qt::Key_Tab); // the focus moves on safely

  host.Drag(toolbar, TPoint{300, 90});
  ASSERT_EQ(host.Place(toolbar), "FloatDockTop");
  font = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_FONT"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Text(), "Courier");
}

// A line that stopped converting since the last build: the release's
// rebuild fails with the conversion message, the outline goes, and the
// toolbar stays where it was with its controls.
TEST(Drag, AFailedRebuildLeavesTheToolbarAndNoOutline) {
  TDragHost host;
  std::vector<String> errors;
  host.App.OnException = [&](TObject *, const Exception &E) { errors.push_back(E.Message()); };
  TFloatPnl *toolbar = host.Form->FloatPnl1;
  toolbar->Items()->SetStrings(0, "x;New;255;C_NEW;;;0;0");
  host.Drag(toolbar, TPoint{110, 250});
  EXPECT_EQ(errors, std::vector<String>{"'x' is not a valid integer value"});
  EXPECT_TRUE(ScreenOutlines().empty());
  EXPECT_EQ(toolbar->LastOutline(), NoOutline);
  EXPECT_EQ(host.Place(toolbar), "FloatDockTop");
  EXPECT_EQ(toolbar->ControlCount(), 11);
  // The edge is still the one the controls were laid out for: showing the
  // toolbar again docks it at the top, not where the drag was let go.
  EXPECT_EQ(toolbar->DropPos(), dpTop);
  toolbar->SetVisibleDock(false);
  toolbar->SetVisibleDock(true);
  EXPECT_EQ(host.Place(toolbar), "FloatDockTop");
}

// A drag that cannot end with its release: whatever ends it takes the
// outline off the screen and leaves the toolbar where it was, with the
// DropPos of its place, so that the moves and the release still to come,
// and a later plain click, change nothing.
TEST(Drag, AnInterruptedDragEndsCleanly) {
  const struct {
    const char *Name;
    bool Floating; // the toolbar floats before the drag
    std::function<void(TDragHost &, TFloatPnl *)> Interrupt;
  } rows[] = {
      {"Esc", false,
       [](TDragHost &host, TFloatPnl *) { QTest::keyClick(host.Window, Qt::Key_Escape); }},
      {"a modal window opens", false,
       [](TDragHost &, TFloatPnl *) {
         QWidget modal;
         modal.setWindowModality(Qt::ApplicationModal);
         modal.show();
         QCoreApplication::processEvents();
       }},
      {"the host window closes", false,
       [](TDragHost &host, TFloatPnl *) {
         host.Form->Hide();
         QCoreApplication::processEvents();
         host.Form->Show();
       }},
      {"the floating window closes", true,
       [](TDragHost &, TFloatPnl *toolbar) {
         toolbar->FloatWindow()->Close();
         QCoreApplication::processEvents();
         toolbar->SetVisibleDock(true);
       }},
      {"the release went elsewhere: a move without the button", false,
       [](TDragHost &host, TFloatPnl *) {
         host.Held = {};
         host.Move(TPoint{300, 250});
         host.Held = Qt::LeftButton;
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TDragHost host;
    TFloatPnl *toolbar = host.Form->FloatPnl1;
    if (row.Floating) host.Drag(toolbar, TPoint{200, 500});
    const std::string place = host.Place(toolbar);
    const TDropPosition where = toolbar->DropPos();
    host.Press(toolbar, 2, 10);
    host.Move(TPoint{110, 250});
    ASSERT_TRUE(toolbar->Dragging());
    ASSERT_EQ(toolbar->DropPos(), dpLeft) << "the drag reached the left edge";

    row.Interrupt(host, toolbar);
    EXPECT_FALSE(toolbar->Dragging());
    EXPECT_TRUE(ScreenOutlines().empty()) << "no outline left on the screen";
    EXPECT_EQ(toolbar->LastOutline(), NoOutline);
    EXPECT_EQ(toolbar->DropPos(), where);
    EXPECT_EQ(host.Place(toolbar), place);

    // What the user still does with the mouse after the drag ended.
    host.Window = toolbar->window()->windowHandle();
    host.Move(TPoint{115, 260});
    host.Release(TPoint{115, 260});
    EXPECT_TRUE(ScreenOutlines().empty());
    EXPECT_EQ(host.Place(toolbar), place);
    EXPECT_EQ(toolbar->DropPos(), where);

    // A plain click afterwards re-docks the toolbar where it is.
    const QPoint own = toolbar->mapToGlobal(QPoint(2, 10));
    host.Press(toolbar, 2, 10);
    host.Release(TPoint{own.x(), own.y()});
    EXPECT_EQ(host.Place(toolbar), place);
  }
}

} // namespace
