// The toolbar panel: its events, visibility switch, caption strip, the list
// of toolbars, and the docking step at each edge and floating.
#include "ComboBox.h"
#include "ContrastSupport.h"
#include "Panel.h"
#include "Screen.h"
#include "SpeedButton.h"
#include "StringList.h"
#include "ToolbarTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

using namespace lp;

namespace {

using Strings = std::vector<std::string>;

// One log serves both toolbars and both events, so the comparisons check the order of events as
// well as their number: a choice from the list must raise the click before the change. The log is
// cleared between steps, which lets each expectation name only what its own step raised.
TEST(FloatPnl, EventsCarryTheControlAsSender) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  TFloatPnl *buttons = host.AddToolbar(DemoItems1);
  Strings log;
  for (TFloatPnl *t : {toolbar, buttons}) {
    t->OnButtonClick = [&](TObject *s) {
      log.push_back("click " + dynamic_cast<TComponent *>(s)->Name().toStdString());
    };
    t->OnChange = [&](TObject *s) {
      log.push_back("change " + dynamic_cast<TComponent *>(s)->Name().toStdString());
    };
  }
  host.Show();
  // The key presses below depend on keyboard focus, which a widget holds only in an active window;
  // without this wait SetFocus could leave the box unfocused.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));

  QTest::mouseClick(dynamic_cast<TSpeedButton *>(buttons->FindComponent("C_NEW")), Qt::LeftButton,
                    {}, QPoint(5, 5));
  EXPECT_EQ(log, (Strings{"click C_NEW"}));

  log.clear();
  // The TComboBox wraps a native QComboBox as a child widget. Focus is asked of the wrapper, but
  // the keys must go to the native child, or to its line edit when text is typed.
  auto *size = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_SIZE"));
  size->SetFocus();
  QTest::keyClick(size->findChild<QComboBox *>(), Qt::Key_Down); // a choice from the list
  EXPECT_EQ(log, (Strings{"click C_SIZE", "change C_SIZE"}));

  log.clear();
  QTest::keyClicks(size->findChild<QLineEdit *>(), "7");
  EXPECT_EQ(log, (Strings{"change C_SIZE"})) << "typing changes, it does not click";
}

TEST(FloatPnl, AHandlerMayRebuildTheToolbarFromItsOwnControlsEvent) {
  // The clicked button or chosen box is still raising its event when the
  // handler's rebuild removes it; it must outlive that event.
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  TFloatPnl *buttons = host.AddToolbar(DemoItems1);
  int rebuilds = 0;
  for (TFloatPnl *t : {toolbar, buttons}) {
    // The toolbar pointer is captured by value because the loop variable is gone by the time the
    // handler runs, while the counter is captured by reference so that both handlers add to the
    // same one.
    t->OnButtonClick = [&rebuilds, t](TObject *) {
      TStringList lines;
      // The lines are copied into a list of the handler's own, so SetItems is not handed the very
      // list it replaces. That copy lives only until the handler returns.
      lines.Assign(*t->Items());
      t->SetItems(&lines);
      ++rebuilds;
    };
  }
  host.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));

  // A QPointer turns null when its object is destroyed, so it can be asked about the button after
  // the rebuild, where a plain pointer would dangle.
  QPointer<TSpeedButton> clicked = dynamic_cast<TSpeedButton *>(buttons->FindComponent("C_NEW"));
  QTest::mouseClick(clicked.data(), Qt::LeftButton, {}, QPoint(5, 5));
  auto *size = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_SIZE"));
  QPointer<QComboBox> chosen = size->findChild<QComboBox *>();
  size->SetFocus();
  QTest::keyClick(chosen.data(), Qt::Key_Down);
  // One rebuild comes from the button click and one from the choice in the size box. A choice that
  // raised its click twice, or not at all, would show here.
  EXPECT_EQ(rebuilds, 2);
  // Objects released with deleteLater stay alive until their DeferredDelete event is delivered.
  // Sending those events here, for all receivers, makes the destruction happen now instead of at
  // some later turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(clicked.isNull() && chosen.isNull()) << "the old controls go once their events end";
  ASSERT_NE(buttons->FindComponent("C_NEW"), nullptr);
  EXPECT_NE(buttons->FindComponent("C_NEW"), static_cast<TComponent *>(clicked.data()));
  EXPECT_EQ(Layout(buttons).size(), static_cast<std::size_t>(buttons->ComponentCount()));
}

// The wheel over a font or size box that does not have the focus changes
// nothing and raises no event; over the focused box it steps through the
// list as ever.
TEST(FloatPnl, TheWheelChangesOnlyAFocusedBox) {
  for (const char *name : {"C_FONT", "C_SIZE"}) {
    SCOPED_TRACE(name);
    THost host;
    TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpTop);
    host.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));
    auto *combo = dynamic_cast<TComboBox *>(toolbar->FindComponent(name));
    ASSERT_NE(combo, nullptr);
    // Index 3 leaves room to step either way, so a wheel turn that got through would show as
    // another index. It is set before the handlers are attached, so this assignment cannot count
    // as an event.
    combo->SetItemIndex(3);
    int events = 0;
    toolbar->OnChange = [&](TObject *) { ++events; };
    toolbar->OnButtonClick = [&](TObject *) { ++events; };
    auto *native = combo->findChild<QComboBox *>();
    ASSERT_NE(native, nullptr);
    // Sends one wheel notch downwards (an angle delta of -120) to the middle of Target. It goes
    // straight to that widget, so the result does not depend on where the real cursor is.
    auto wheel = [&](QWidget *Target) {
      const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
      QWheelEvent event(at, Target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(Target, &event);
    };
    native->clearFocus(); // the first box of the form took it as the form opened
    ASSERT_FALSE(native->hasFocus());
    wheel(native);
    // In an editable box the line edit covers most of the surface and is what the mouse is usually
    // over, so it must ignore the wheel too. A box without free text has no line edit, hence the
    // test for null.
    if (native->lineEdit()) wheel(native->lineEdit());
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(native->hasFocus()) << "the wheel gives no focus";

    combo->SetFocus();
    ASSERT_TRUE(native->hasFocus());
    // The same event now has an effect, moving the index from 3 to 4. This shows that the earlier
    // silence came from the missing focus and not from an event the box could not use.
    wheel(native);
    EXPECT_EQ(combo->ItemIndex(), 4) << "the focused box steps on";
  }
}

// The list exists only while some toolbar does, so the first assertion also needs earlier tests to
// have destroyed theirs. Toolbars appear in the order of construction, and the destructor takes
// each one out.
TEST(FloatPnl, TheListOfToolbarsLivesWithThem) {
  ASSERT_EQ(ToolbarList(), nullptr);
  auto *a = new TFloatPnl(nullptr);
  auto *b = new TFloatPnl(nullptr);
  ASSERT_NE(ToolbarList(), nullptr);
  EXPECT_EQ(*ToolbarList(), (std::vector<TFloatPnl *>{a, b}));
  delete a;
  EXPECT_EQ(*ToolbarList(), (std::vector<TFloatPnl *>{b}));
  delete b;
  EXPECT_EQ(ToolbarList(), nullptr) << "gone with the last toolbar";
  // This toolbar is on the stack and goes at the end of the test, which leaves no list behind for
  // the tests that follow.
  TFloatPnl c(nullptr);
  EXPECT_EQ(*ToolbarList(), (std::vector<TFloatPnl *>{&c})) << "a fresh list";
}

TEST(FloatPnl, ConstructedAsAnEmptyTopToolbar) {
  THost host;
  auto *toolbar = new TFloatPnl(host.Form);
  toolbar->SetParent(host.Form);
  EXPECT_EQ(toolbar->Caption(), "Floating Toolbar");
  EXPECT_EQ(toolbar->DropPos(), dpTop);
  EXPECT_EQ(toolbar->Align(), alTop);
  EXPECT_EQ(toolbar->Height(), 32);
  EXPECT_TRUE(toolbar->VisibleDock());
  EXPECT_EQ(toolbar->ControlCount(), 0) << "nothing until Items is assigned";
  EXPECT_EQ(toolbar->HostControl(), nullptr);
  ASSERT_NE(toolbar->FloatWindow(), nullptr);
  EXPECT_FALSE(toolbar->FloatWindow()->Visible());
  // With no owner, the window is not destroyed along with any form, so the toolbar has to destroy
  // it itself; DestroyingAFloatingToolbarTakesItsWindow checks that it does.
  EXPECT_EQ(toolbar->FloatWindow()->Owner(), nullptr);
}

// A form-filling panel that shows the room the dock panels leave.
TPanel *AddRest(THost &host) {
  // The form owns the panel as well as showing it, so it counts among the form's components. Its
  // bounds are a measure of the layout: alClient gives it whatever the aligned panels leave over.
  auto *rest = new TPanel(host.Form);
  rest->SetParent(host.Form);
  rest->SetAlign(alClient);
  return rest;
}

// The thickness of 32 is the toolbar's 30 plus one bevel pixel on each side. Along a horizontal
// edge the toolbar runs from 1 to 1 + 399 = 400, along a vertical one from 1 to 1 + 287 = 288. On
// the right the dock starts at 424 - 32 = 392. Toolbar bounds are relative to the dock, which is
// why opposite edges expect the same ones.
TEST(FloatPnl, DockingAtEachEdge) {
  // The form's client area is 424 x 382; a dock panel's raised bevel
  // leaves its toolbars 30 pixels across.
  const struct {
    TDropPosition where;
    const char *dock;
    TAlign dockAlign, toolbarAlign;
    TRect dockBounds, toolbarBounds, rest;
  } rows[] = {
      {dpTop, "FloatDockTop", alTop, alLeft, Rect(0, 0, 424, 32), Rect(1, 1, 400, 31),
       Rect(0, 32, 424, 382)},
      {dpBottom, "FloatDockBottom", alBottom, alLeft, Rect(0, 350, 424, 382), Rect(1, 1, 400, 31),
       Rect(0, 0, 424, 350)},
      {dpLeft, "FloatDockLeft", alLeft, alTop, Rect(0, 0, 32, 382), Rect(1, 1, 31, 288),
       Rect(32, 0, 424, 382)},
      {dpRight, "FloatDockRight", alRight, alTop, Rect(392, 0, 424, 382), Rect(1, 1, 31, 288),
       Rect(0, 0, 392, 382)},
  };
  for (const auto &row : rows) {
    THost host;
    TPanel *rest = AddRest(host);
    TFloatPnl *toolbar = host.AddToolbar(DemoItems1, row.where);
    auto *dock = dynamic_cast<TFloatDock *>(host.Form->FindComponent(row.dock));
    ASSERT_NE(dock, nullptr) << row.dock;
    EXPECT_EQ(dock->Owner(), host.Form) << row.dock;
    EXPECT_EQ(dock->Parent(), host.Form) << row.dock;
    EXPECT_EQ(dock->Align(), row.dockAlign) << row.dock;
    EXPECT_EQ(dock->Caption(), "") << row.dock;
    EXPECT_EQ(dock->BevelOuter(), bvRaised) << row.dock;
    EXPECT_EQ(dock->BoundsRect(), row.dockBounds) << row.dock;
    EXPECT_EQ(toolbar->Parent(), dock) << row.dock;
    EXPECT_EQ(toolbar->Owner(), host.Form) << row.dock;
    EXPECT_EQ(toolbar->Align(), row.toolbarAlign) << row.dock;
    EXPECT_EQ(toolbar->BoundsRect(), row.toolbarBounds) << row.dock;
    EXPECT_EQ(toolbar->HostControl(), host.Form) << row.dock;
    EXPECT_EQ(rest->BoundsRect(), row.rest) << row.dock << ": the band the dock takes";
    EXPECT_EQ(host.Form->ComponentCount(), 4) << row.dock << ": images, rest, toolbar, one dock";
  }
}

// Either toolbar may end up on the left, so the test first finds out which one did and then checks
// that they touch: the left one starts just inside the bevel and the right one begins where it
// ends.
TEST(FloatPnl, ToolbarsShareADockPanel) {
  THost host;
  TFloatPnl *first = host.AddToolbar(DemoItems3, dpTop);
  TFloatPnl *second = host.AddToolbar(DemoItems3, dpTop);
  TFloatPnl *column = host.AddToolbar(DemoItems2, dpLeft);
  ASSERT_EQ(first->Parent(), second->Parent());
  // Side by side from the left, in the order of their Left before they came.
  const TControl *left = first->Left() < second->Left() ? first : second;
  const TControl *right = left == first ? second : first;
  EXPECT_EQ(left->Left(), 1);
  EXPECT_EQ(left->Left() + left->Width(), right->Left());
  EXPECT_EQ(column->Parent()->Name(), "FloatDockLeft");
}

// Toolbars sharing an edge that they do not fit wrap into further columns
// (left, right) or rows (top, bottom): every toolbar stays whole inside its
// dock panel, which grows across the edge by one toolbar's thickness per
// line. Where they fit, they stand in one line as the panel aligns them.
TEST(FloatPnl, ToolbarsThatDoNotFitAnEdgeWrapIntoFurtherLines) {
  // The room along an edge is the client size less two bevel pixels: 382 - 2 = 380 down a side,
  // 424 - 2 = 422 across. In the second row 259 + 287 = 546 is too long for one column, but 55
  // still fits beside either, so two lines are enough. Thickness is 30 per line plus 2, giving 32,
  // 62 or 92.
  const struct {
    const char *Name;
    TDropPosition Edge;
    std::vector<QStringList> Items;
    int Thickness; // of the dock panel across its edge
  } rows[] = {
      {"left: 259 + 55 fit in 380", dpLeft, {DemoItems2, DemoItems3}, 32},
      {"left: 259 + 287 + 55 take two columns", dpLeft, {DemoItems2, DemoItems1, DemoItems3}, 62},
      {"right: three of 287 take three columns", dpRight, {DemoItems1, DemoItems1, DemoItems1}, 92},
      {"top: 399 + 182 take two rows", dpTop, {DemoItems1, DemoItems3}, 62},
      {"bottom: 182 + 182 fit in 422", dpBottom, {DemoItems3, DemoItems3}, 32},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    THost host;
    std::vector<TFloatPnl *> toolbars;
    for (const QStringList &items : row.Items) toolbars.push_back(host.AddToolbar(items, row.Edge));
    auto *dock = dynamic_cast<TFloatDock *>(toolbars.front()->Parent());
    ASSERT_NE(dock, nullptr);
    const bool vertical = row.Edge == dpLeft || row.Edge == dpRight;
    EXPECT_EQ(vertical ? dock->Width() : dock->Height(), row.Thickness);
    // The area within the bevel, in the dock panel's own coordinates, which are also those of the
    // toolbars' bounds.
    const TRect inside = Rect(1, 1, dock->Width() - 1, dock->Height() - 1);
    for (std::size_t i = 0; i < toolbars.size(); ++i) {
      const TRect r = toolbars[i]->BoundsRect();
      EXPECT_EQ(toolbars[i]->Parent(), dock);
      EXPECT_TRUE(r.Left >= inside.Left && r.Top >= inside.Top && r.Right <= inside.Right &&
                  r.Bottom <= inside.Bottom)
          << "toolbar " << i << " at " << r.Left << "," << r.Top << " - " << r.Right << ","
          << r.Bottom << " is cut off";
      EXPECT_EQ(vertical ? r.Width() : r.Height(), 30) << "toolbar " << i;
      // Wrapping may move a toolbar but not shorten it: its length along the edge must still be
      // the full one its controls need.
      EXPECT_EQ(vertical ? r.Height() : r.Width(),
                vertical ? toolbars[i]->VertHeight() : toolbars[i]->HorzWidth());
      // Comparing only with earlier toolbars covers each pair once. The strict comparisons let
      // neighbours share an edge: one ending at 260 and the next starting at 260 do not overlap.
      for (std::size_t j = 0; j < i; ++j) {
        const TRect o = toolbars[j]->BoundsRect();
        EXPECT_FALSE(r.Left < o.Right && o.Left < r.Right && r.Top < o.Bottom && o.Top < r.Bottom)
            << "toolbars " << j << " and " << i << " overlap";
      }
    }
  }
}

// Once the toolbars fit again, the panel is one line thick again.
TEST(FloatPnl, AWrappedDockPanelShrinksBackWhenAToolbarLeaves) {
  THost host;
  TFloatPnl *first = host.AddToolbar(DemoItems2, dpLeft);
  TFloatPnl *second = host.AddToolbar(DemoItems1, dpLeft);
  TControl *dock = first->Parent();
  // Here 259 + 287 = 546 exceeds the 380 available, so the panel begins with two columns: 2 * 30 +
  // 2 = 62.
  ASSERT_EQ(dock->Width(), 62);
  // Moving a toolbar from code takes three steps in this order. SetDropPos alone records the edge
  // and leaves the toolbar where it is, BuildControls lays the controls out for that edge, and
  // DockToolbar then moves it. Docking without the build would place a toolbar still shaped for
  // its old edge.
  second->SetDropPos(dpTop);
  second->BuildControls();
  second->DockToolbar(0, 0);
  EXPECT_EQ(dock->Width(), 32);
  EXPECT_EQ(first->BoundsRect(), Rect(1, 1, 31, 260));
}

TEST(FloatPnl, TheTidyStepDestroysAnEmptyDockPanel) {
  THost host;
  TPanel *rest = AddRest(host);
  TFloatPnl *toolbar = host.AddToolbar(DemoItems1, dpTop);
  ASSERT_NE(host.Form->FindComponent("FloatDockTop"), nullptr);
  toolbar->SetDropPos(dpLeft);
  toolbar->BuildControls();
  // The toolbar was the only one in the top panel, so the same docking call that puts it on the
  // left must also destroy the panel it left. Otherwise an empty band of 32 pixels would remain
  // above the rest.
  toolbar->DockToolbar(0, 0);
  EXPECT_EQ(host.Form->FindComponent("FloatDockTop"), nullptr);
  EXPECT_NE(host.Form->FindComponent("FloatDockLeft"), nullptr);
  EXPECT_EQ(rest->BoundsRect(), Rect(32, 0, 424, 382)) << "the top band is free again";
}

TEST(FloatPnl, FloatingInItsOwnWindow) {
  THost host;
  TPanel *rest = AddRest(host);
  TFloatPnl *toolbar = host.AddToolbar(DemoItems1, dpTop);
  // The position has to be set before docking, since DockToolbar(0, 0) carries no drop point and
  // opens the window at FloatPosX and FloatPosY instead.
  toolbar->SetFloatPosX(50);
  toolbar->SetFloatPosY(60);
  toolbar->SetDropPos(dpFloat);
  toolbar->BuildControls();
  toolbar->DockToolbar(0, 0);
  TForm *window = toolbar->FloatWindow();
  EXPECT_EQ(toolbar->Parent(), window);
  EXPECT_EQ(toolbar->Align(), alClient);
  EXPECT_EQ(window->BorderStyle(), bsNone);
  EXPECT_EQ(window->FormStyle(), fsStayOnTop);
  EXPECT_EQ(window->Caption(), "Floating Toolbar");
  EXPECT_TRUE(window->Visible());
  // The width is that of the horizontal layout. The height is its 32 plus 20 for the caption
  // strip, and the toolbar fills the borderless window completely.
  EXPECT_EQ(window->BoundsRect(), Rect(50, 60, 50 + 399, 60 + 52));
  EXPECT_EQ(toolbar->BoundsRect(), Rect(0, 0, 399, 52));
  EXPECT_EQ(host.Form->FindComponent("FloatDockTop"), nullptr);
  EXPECT_EQ(rest->BoundsRect(), Rect(0, 0, 424, 382));
  EXPECT_EQ(toolbar->HostControl(), host.Form) << "the host stays while floating";

  toolbar->SetDropPos(dpBottom);
  toolbar->BuildControls();
  toolbar->DockToolbar(0, 0);
  EXPECT_FALSE(window->Visible()) << "hidden while docked";
  EXPECT_EQ(toolbar->Parent()->Name(), "FloatDockBottom");
}

TEST(FloatPnl, AFloatingWindowAlwaysOpensWithinReach) {
  // QRect's right() and bottom() name the last pixel inside, so the edge itself is one further.
  // With a right() of 799, a window 182 wide is pushed back to 799 + 1 - 182 = 618. Each axis is
  // corrected by itself: the window hanging over the right edge keeps its y of 40.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char *name;
    int x, y;
    TPoint want;
  } rows[] = {
      {"inside", 30, 40, {30, 40}},
      {"above and left of every screen", -500, -400, {area.left(), area.top()}},
      {"below and right of every screen",
       50000,
       40000,
       {area.right() + 1 - 182, area.bottom() + 1 - 52}},
      {"hanging over the right edge", area.right() - 20, 40, {area.right() + 1 - 182, 40}},
  };
  for (const auto &row : rows) {
    THost host;
    TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpTop);
    toolbar->SetFloatPosX(row.x);
    toolbar->SetFloatPosY(row.y);
    toolbar->SetDropPos(dpFloat);
    toolbar->BuildControls();
    toolbar->DockToolbar(0, 0);
    const TForm *window = toolbar->FloatWindow();
    EXPECT_EQ((TPoint{window->Left(), window->Top()}), row.want) << row.name;
  }
}

TEST(FloatPnl, VisibleDockShowsAndHidesTheDockPanelWithTheToolbar) {
  THost host;
  TPanel *rest = AddRest(host);
  TFloatPnl *toolbar = host.AddToolbar(DemoItems2, dpLeft);
  auto *dock = dynamic_cast<TFloatDock *>(host.Form->FindComponent("FloatDockLeft"));
  toolbar->SetVisibleDock(false);
  EXPECT_FALSE(toolbar->Visible());
  EXPECT_FALSE(dock->Visible());
  // A hidden dock panel must give up its band, so the rest grows back over the 32 pixels on the
  // left and loses them again when the toolbar is shown.
  EXPECT_EQ(rest->BoundsRect(), Rect(0, 0, 424, 382));
  toolbar->SetVisibleDock(true);
  EXPECT_TRUE(toolbar->Visible());
  EXPECT_TRUE(dock->Visible());
  EXPECT_EQ(rest->BoundsRect(), Rect(32, 0, 424, 382));

  // The same value again does nothing at all: not even the docking step.
  toolbar->SetDropPos(dpTop);
  // VisibleDock is already true, so the setter stops before docking. The toolbar therefore stays
  // in the left panel although its DropPos now says top.
  toolbar->SetVisibleDock(true);
  EXPECT_EQ(toolbar->Parent(), dock);
  // Visible written directly neither re-docks nor changes VisibleDock.
  toolbar->SetVisible(false);
  EXPECT_TRUE(toolbar->VisibleDock());
  EXPECT_TRUE(dock->Visible());
}

TEST(FloatPnl, ADockPanelShowsWhileAnyOfItsToolbarsShows) {
  THost host;
  TFloatPnl *a = host.AddToolbar(DemoItems3, dpTop);
  TFloatPnl *b = host.AddToolbar(DemoItems3, dpTop);
  TWinControl *dock = a->Parent();
  // Hiding one toolbar must not hide the panel they share; its visibility depends on all of its
  // toolbars. Showing the first again while the second stays hidden catches a rule that looks at
  // the last child only.
  a->SetVisibleDock(false);
  EXPECT_TRUE(dock->Visible()) << "b still shows";
  b->SetVisibleDock(false);
  EXPECT_FALSE(dock->Visible());
  a->SetVisibleDock(true);
  EXPECT_TRUE(dock->Visible()) << "the last child is hidden, the first shows";
}

TEST(FloatPnl, VisibleDockOfAFloatingToolbarSwitchesItsWindow) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpFloat);
  TForm *window = toolbar->FloatWindow();
  EXPECT_EQ((TPoint{window->Left(), window->Top()}), (TPoint{0, 0}));
  ASSERT_TRUE(window->Visible());
  // Moving the window directly does not change FloatPosX and FloatPosY, which are still 0, so
  // showing the toolbar again brings the window back to (0, 0) and not to (300, 200).
  window->SetBounds(300, 200, window->Width(), window->Height());
  toolbar->SetVisibleDock(false);
  EXPECT_FALSE(window->Visible());
  toolbar->SetVisibleDock(true);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ((TPoint{window->Left(), window->Top()}), (TPoint{0, 0})) << "back at FloatPos";
  // The window manager's close hides the toolbar as the dialog's box would.
  window->Close();
  EXPECT_FALSE(window->Visible());
  // Closing the window has to turn VisibleDock off too. If it stayed true, the next
  // SetVisibleDock(true) would count as no change and the window could not be brought back.
  EXPECT_FALSE(toolbar->VisibleDock());
  toolbar->SetVisibleDock(true);
  EXPECT_TRUE(window->Visible());
  EXPECT_TRUE(toolbar->Visible());
}

TEST(FloatPnl, AHostComponentWithADockNameMustBeADockPanel) {
  THost host;
  // A plain TPanel under the name that the docking step looks up on the form. It is found by name
  // but is no TFloatDock, so the cast fails.
  auto *impostor = new TPanel(host.Form);
  impostor->SetName("FloatDockBottom");
  auto *toolbar = new TFloatPnl(host.Form);
  toolbar->SetParent(host.Form);
  toolbar->SetDropPos(dpBottom);
  TStringList lines(DemoItems3);
  try {
    toolbar->SetItems(&lines);
    // Reached only when SetItems returns normally. The explicit try block is there so that the
    // exception's message can be checked as well as its type.
    ADD_FAILURE() << "no error";
  } catch (const EInvalidCast &e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  // The cast fails before the toolbar is given a new parent, so it is still directly on the form.
  EXPECT_EQ(toolbar->Parent(), host.Form) << "the docking step stopped";
}

TEST(FloatPnl, TheCaptionStripShowsOnlyWhileFloating) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpTop);
  const QColor strip = ColorToQColor(clActiveCaption);
  // Counts the pixels of the strip's exact colour over the whole toolbar, so a stray one outside
  // the strip is noticed too.
  auto stripPixels = [&] {
    const QImage image = toolbar->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == strip;
    return n;
  };
  EXPECT_EQ(stripPixels(), 0) << "docked: no caption at all";

  toolbar->SetDropPos(dpFloat);
  toolbar->BuildControls();
  toolbar->DockToolbar(0, 0);
  const QImage image = toolbar->grab().toImage();
  const int w = toolbar->Width();
  // The strip covers x from 4 up to but not including Width - 4, and y from 4 up to but not
  // including 20. The first two points lie just within it; the next two lie on the first column
  // and the first row beyond it.
  EXPECT_EQ(image.pixelColor(w - 6, 18), strip) << "the strip's far end";
  EXPECT_EQ(image.pixelColor(4, 4), strip) << "its corner";
  EXPECT_NE(image.pixelColor(w - 4, 10), strip) << "it ends 4 pixels short of the right";
  EXPECT_NE(image.pixelColor(10, 20), strip) << "it ends above y = 20";
  // White letters where they read on the strip (4.5:1), else black ones.
  const QColor letters =
      PixelContrast(Qt::white, strip) >= 4.5 ? QColor(Qt::white) : QColor(Qt::black);
  // Letter pixels are counted only for x from 5 to 99, so the caption must be short enough to end
  // before x = 100. A longer one would upset the sum below.
  int white = 0;
  for (int x = 5; x < 100; ++x)
    for (int y = 5; y < 20; ++y) white += image.pixelColor(x, y) == letters;
  EXPECT_GT(white, 20) << "the caption in " << letters.name().toStdString() << " letters";
  // Every pixel of the strip must be background, letter or a blend at a letter's edge. At a width
  // of 182 the strip has (182 - 8) * 16 = 2784 pixels; taking away letters and blends must leave
  // exactly the count for the whole image, so none of the colour lies outside.
  EXPECT_EQ(
      stripPixels(), (w - 8) * 16 - white -
                         [&] {
                           int other = 0;
                           for (int y = 4; y < 20; ++y)
                             for (int x = 4; x < w - 4; ++x) {
                               const QColor c = image.pixelColor(x, y);
                               other += c != strip && c != letters;
                             }
                           return other;
                         }())
      << "the strip lies within (4, 4)-(Width - 4, 20)";
}

TEST(FloatPnl, ANewCaptionWaitsForTheNextRepaint) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpFloat);
  TForm *window = toolbar->FloatWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Lets the paints that come with opening the window finish before the counter is installed,
  // since they would otherwise be counted against the caption.
  QTest::qWait(20);
  struct TPaintCounter : QObject {
    int Paints = 0;
    // Returning false passes each event on to the toolbar, so counting does not change how it
    // paints.
    bool eventFilter(QObject *, QEvent *e) override {
      Paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  toolbar->installEventFilter(&counter);
  toolbar->SetCaption("Another");
  QTest::qWait(50);
  EXPECT_EQ(counter.Paints, 0);
  EXPECT_EQ(toolbar->Caption(), "Another");
  toolbar->removeEventFilter(&counter);
}

TEST(FloatPnl, DestroyingAFloatingToolbarTakesItsWindow) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpFloat);
  // The toolbar is a child of the very window it has to destroy, so its destructor must cope with
  // taking down its own parent. The QPointer shows whether the window went.
  QPointer<TForm> window = toolbar->FloatWindow();
  ASSERT_EQ(toolbar->Parent(), window.data());
  delete toolbar;
  EXPECT_TRUE(window.isNull());
}

TEST(FloatPnl, AnImageListThatGoesIsForgotten) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems2, dpLeft);
  // The toolbar still refers to this list when it is destroyed. It must drop the pointer then,
  // because the next build would otherwise read glyphs from a dead object; without a list it still
  // makes its buttons, with empty glyphs.
  delete host.Images;
  EXPECT_EQ(toolbar->SmallImageList(), nullptr);
  toolbar->BuildControls();
  EXPECT_TRUE(dynamic_cast<TSpeedButton *>(toolbar->Controls(0))->Glyph()->Empty());
}

TEST(FloatPnl, ABuildReplacesOnlyTheControlsItBuilt) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  // Another unit gives the toolbar components of its own to own: a plain
  // component and a control on the toolbar.
  struct TTracked : TComponent {
    // The flag is true from construction until destruction, so the test can tell whether a build
    // destroyed the component without touching the component itself.
    explicit TTracked(TComponent *Owner, bool *Alive) : TComponent(Owner), FAlive(Alive) {
      *FAlive = true;
    }
    ~TTracked() override { *FAlive = false; }
    bool *FAlive;
  };
  bool trackedAlive = false;
  new TTracked(toolbar, &trackedAlive);
  QPointer<TSpeedButton> extra =
      CreateControl<TSpeedButton>(toolbar, "Extra", toolbar, 300, 4, 23, 22);
  // Builds once for the same edge and once for a new one, as both must spare what they did not
  // create. Being owned by the toolbar, or lying on it, is not enough to mark a component as
  // built.
  toolbar->BuildControls();
  toolbar->SetDropPos(dpLeft);
  toolbar->BuildControls();
  EXPECT_TRUE(trackedAlive);
  ASSERT_FALSE(extra.isNull());
  EXPECT_EQ(extra->Parent(), toolbar);
  EXPECT_EQ(toolbar->FindComponent("Extra"), extra.data());
  // The built controls were replaced all the same: none of the first build's
  // is left beside the column.
  int built = 0;
  // Walks the owned components rather than the visible controls, so a button left over from an
  // earlier build would be counted even if it were no longer shown. Extra is left out because it
  // is a speed button too.
  for (int i = 0; i < toolbar->ComponentCount(); ++i)
    built +=
        dynamic_cast<TSpeedButton *>(toolbar->Components(i)) && toolbar->Components(i) != extra;
  EXPECT_EQ(built, 2);
}

TEST(FloatPnl, PaintingLeavesTheCaptionAlone) {
  THost host;
  struct TWatchedPnl : TFloatPnl {
    using TFloatPnl::TFloatPnl;
    // Counts from zero after construction: a virtual call made inside the base constructor does
    // not reach this override, so setting the default caption there is not counted.
    int TextChanges = 0;
    void TextChanged() override {
      ++TextChanges;
      TFloatPnl::TextChanged();
    }
  };
  // The docked toolbar draws no caption and the floating one does. Neither may write the Caption
  // property in order to paint, as that would raise a text change each time.
  for (TDropPosition where : {dpTop, dpFloat}) {
    auto *toolbar = new TWatchedPnl(host.Form);
    toolbar->SetParent(host.Form);
    toolbar->SetDropPos(where);
    TStringList lines;
    lines.SetLines(DemoItems3);
    toolbar->SetItems(&lines);
    // Renders the toolbar at once, so painting has certainly happened before the counter is read,
    // without waiting for the window system.
    toolbar->grab();
    EXPECT_EQ(toolbar->TextChanges, 0) << where;
    EXPECT_EQ(toolbar->Caption(), "Floating Toolbar") << where;
    delete toolbar;
  }
}

} // namespace
