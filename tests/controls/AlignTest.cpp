// Alignment order (top, bottom, left, right, then client), inside panels' client areas.
#include "Application.h"
#include "Calendar.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <functional>

#include <gtest/gtest.h>

using namespace lp;

// In the rectangle's own namespace, where GoogleTest looks for it.
namespace lp {
void PrintTo(const TRect &r, std::ostream *os) {
  *os << "(" << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height() << ")";
}
} // namespace lp

namespace {

struct Child {
  TAlign align;
  TRect bounds; // before aligning: left, top, right, bottom
  bool visible = true;
};

// Lays the children out in a 200 x 100 container and returns their bounds.
std::vector<TRect> Layout(const std::vector<Child> &children) {
  // The children are not deleted here: they go with this container when Layout returns, so their
  // rectangles are copied out first.
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  std::vector<TControl *> made;
  for (const Child &c : children) {
    auto *control = new TWinControl(&parent);
    control->SetBoundsRect(c.bounds);
    control->SetVisible(c.visible);
    control->SetParent(&parent);
    // Alignment comes last, so a child joins the layout with its row's bounds, visibility and
    // parent already set. The thickness it keeps is taken from those bounds.
    control->SetAlign(c.align);
    made.push_back(control);
  }
  // Bounds are read in a second pass because a later child can move an earlier one. In the first
  // row the client is created first, yet it ends with what the other four leave.
  std::vector<TRect> result;
  for (TControl *c : made) result.push_back(c->BoundsRect());
  return result;
}

// An aligned child keeps its thickness and takes its other sizes from the room left. First row:
// the top takes 10 and the bottom 20 of the 100 rows, so left (30 wide) and right (40 wide) span
// 10 to 80, and the client gets 30 to 160 across. Expected bounds stand in the order of the
// children, not of docking.
TEST(Align, PlatformOrderTable) {
  const struct {
    const char *name;
    std::vector<Child> children;
    std::vector<TRect> expected;
  } rows[] = {
      {"top, bottom, left, right, client share the area",
       {{alClient, Rect(0, 0, 5, 5)},
        {alRight, Rect(0, 0, 40, 5)},
        {alLeft, Rect(0, 0, 30, 5)},
        {alBottom, Rect(0, 0, 5, 20)},
        {alTop, Rect(0, 0, 5, 10)}},
       {Rect(30, 10, 160, 80), Rect(160, 10, 200, 80), Rect(0, 10, 30, 80), Rect(0, 80, 200, 100),
        Rect(0, 0, 200, 10)}},
      {"two tops: the upper one first",
       {{alTop, Rect(0, 50, 5, 60)}, {alTop, Rect(0, 0, 5, 20)}},
       {Rect(0, 20, 200, 30), Rect(0, 0, 200, 20)}},
      {"two bottoms: the lower one at the edge",
       {{alBottom, Rect(0, 90, 5, 100)}, {alBottom, Rect(0, 10, 5, 30)}},
       {Rect(0, 90, 200, 100), Rect(0, 70, 200, 90)}},
      {"two lefts: the leftmost first",
       {{alLeft, Rect(100, 0, 110, 5)}, {alLeft, Rect(0, 0, 20, 5)}},
       {Rect(20, 0, 30, 100), Rect(0, 0, 20, 100)}},
      {"a hidden control takes no room",
       {{alTop, Rect(0, 0, 5, 30), false}, {alClient, Rect(0, 0, 5, 5)}},
       {Rect(0, 0, 5, 30), Rect(0, 0, 200, 100)}},
      {"an unaligned control stays",
       {{alNone, Rect(7, 8, 9, 10)}, {alTop, Rect(0, 0, 5, 10)}},
       {Rect(7, 8, 9, 10), Rect(0, 0, 200, 10)}},
  };
  for (const auto &row : rows) EXPECT_EQ(Layout(row.children), row.expected) << row.name;
}

// Nothing is shown and no event loop runs here, so the checks demand that the layout is redone
// inside the call before them.
TEST(Align, FollowsTheParentsSize) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  auto *top = new TWinControl(&parent);
  top->SetParent(&parent);
  top->SetHeight(10);
  top->SetAlign(alTop);
  auto *client = new TWinControl(&parent);
  client->SetParent(&parent);
  client->SetAlign(alClient);
  parent.SetBounds(0, 0, 300, 50);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 10));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 10, 300, 50));
  top->SetVisible(false);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 300, 50));
  top->SetVisible(true);
  EXPECT_EQ(client->BoundsRect(), Rect(0, 10, 300, 50));
  delete top;
  EXPECT_EQ(client->BoundsRect(), Rect(0, 0, 300, 50));
}

// The client-aligned child measures the inset, which on all four sides is the border width plus
// one bevel width for each bevel that is not bvNone. Last row: 2 + 2 + 4 = 8, so 100 x 50 becomes
// Rect(8, 8, 92, 42). With both bevels off, the bevel width of 1 counts for nothing.
TEST(Align, PanelBevelsAndBorderShrinkTheClientArea) {
  const struct {
    const char *name;
    TPanelBevel outer, inner;
    int bevelWidth, borderWidth;
    TRect expected;
  } rows[] = {{"default raised bevel", bvRaised, bvNone, 1, 0, Rect(1, 1, 99, 49)},
              {"no bevels", bvNone, bvNone, 1, 0, Rect(0, 0, 100, 50)},
              {"both bevels and a border", bvLowered, bvLowered, 2, 4, Rect(8, 8, 92, 42)}};
  for (const auto &row : rows) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 100, 50);
    panel.SetBevelOuter(row.outer);
    panel.SetBevelInner(row.inner);
    panel.SetBevelWidth(row.bevelWidth);
    panel.SetBorderWidth(row.borderWidth);
    auto *child = new TWinControl(&panel);
    child->SetParent(&panel);
    child->SetAlign(alClient);
    EXPECT_EQ(child->BoundsRect(), row.expected) << row.name;
  }
}

// The layer counts a child's position from inside the border line, Qt from the widget's outer
// corner. The one-pixel line therefore turns 12, 13 into 13, 14 in geometry(), while the layer
// reads back what was written.
TEST(Align, ChildrenOfABorderedPanelStartInsideTheLine) {
  TPanel panel(nullptr);
  panel.SetBounds(0, 0, 100, 50);
  panel.SetBorderStyle(bsSingle);
  auto *child = new TWinControl(&panel);
  child->SetParent(&panel);
  child->SetBounds(12, 13, 20, 10);
  EXPECT_EQ(child->BoundsRect(), Rect(12, 13, 32, 23));
  EXPECT_EQ(child->geometry(), QRect(13, 14, 20, 10));
  EXPECT_EQ(panel.ClientWidth(), 98);
}

// Form bounds are outer bounds: 435 x 360 leaves 427 x 333, with 8 pixels across and 27 down going
// to the frame. The aligned panel fills the client width, and the outer numbers read back
// unchanged.
TEST(Align, DesignedFormSizesGiveTheDesignedClientArea) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  form->SetBounds(34, 104, 435, 360);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetHeight(201);
  panel->SetAlign(alTop);
  EXPECT_EQ(form->ClientWidth(), 427);
  EXPECT_EQ(form->ClientHeight(), 333);
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 427, 201));
  EXPECT_EQ(form->Width(), 435);
  EXPECT_EQ(form->Left(), 34);
  delete form;
}

// ---------------------------------------------------------------------------
// One truth: a control is a QWidget, so Qt's own calls must leave the layer's
// state as the layer's calls do.

// A shown form with a top-aligned panel (holding a child that follows its
// font), a client-aligned panel under it and a bordered panel to move into.
struct TTruthScene {
  // The client size is set rather than the outer size, so the scene's numbers do not depend on the
  // frame: Top gets 200 x 30 and Rest the 200 x 90 below it. The form is shown last, so a step
  // starts from a visible, laid-out window.
  TTruthScene() {
    Form = CreateForm<TForm>(nullptr);
    Form->SetClientWidth(200);
    Form->SetClientHeight(120);
    Other = CreateControl<TPanel>(Form, "Other", Form, 10, 70, 150, 40);
    Other->SetBorderStyle(bsSingle);
    Top = CreateControl<TPanel>(Form, "Top", Form, 0, 0, 200, 30);
    Top->SetAlign(alTop);
    Child = CreateControl<TPanel>(Form, "Child", Top, 5, 5, 20, 20);
    Rest = CreateControl<TPanel>(Form, "Rest", Form, 0, 0, 10, 10);
    Rest->SetAlign(alClient);
    Form->Show();
  }
  // A step may leave Top without a parent, but the form is still its owner, so deleting the form
  // is enough.
  ~TTruthScene() { delete Form; }
  TForm *Form;
  TPanel *Other, *Top, *Child, *Rest;
};

// What the layer says about the scene.
struct TTruthState {
  bool TopVisible, TopShowing;
  TRect TopBounds, RestBounds;
  QString TopParent;
  int TopFontHeight, ChildFontHeight;
  TFontStyles TopFontStyle;
  bool TopParentFont;
  // Compares all members, so a new one counts at once. It also has to be filled in StateOf, at the
  // same position, and printed in PrintTo.
  bool operator==(const TTruthState &) const = default;
};

void PrintTo(const TTruthState &s, std::ostream *os) {
  *os << "visible " << s.TopVisible << " showing " << s.TopShowing << " top ";
  lp::PrintTo(s.TopBounds, os);
  *os << " rest ";
  lp::PrintTo(s.RestBounds, os);
  *os << " in " << s.TopParent.toStdString() << " font " << s.TopFontHeight << "/" << s.TopFontStyle
      << " child font " << s.ChildFontHeight << " parent font " << s.TopParentFont;
}

TTruthState StateOf(const TTruthScene &s) {
  const TWinControl *parent = s.Top->Parent();
  return {s.Top->Visible(),
          s.Top->Showing(),
          s.Top->BoundsRect(),
          s.Rest->BoundsRect(),
          parent ? parent->Name() : QStringLiteral("(none)"),
          s.Top->Font()->Height(),
          s.Child->Font()->Height(),
          s.Top->Font()->Style(),
          s.Top->ParentFont()};
}

// A row makes one change twice, through Qt in one scene and through the layer in another, and the
// two end states must match.
TEST(OneTruth, QtsCallsAndTheLayersGiveOneResult) {
  TApplication app;
  using TStep = std::function<void(TTruthScene &)>;
  const auto bigBold = [](TTruthScene &s) {
    QFont font = s.Top->Font()->Handle();
    font.setPixelSize(20);
    font.setBold(true);
    return font;
  };
  // The same font as bigBold in the layer's terms: a negative height is a character height in
  // pixels, so -20 matches setPixelSize(20). Assign first copies the rest of the current font,
  // which leaves size and style as the differences.
  const auto bigBoldFont = [](TTruthScene &s, TFont &font) {
    font.Assign(*s.Top->Font());
    font.SetHeight(-20);
    font.SetStyle(fsBold);
  };
  const struct {
    const char *name;
    TStep qt, layer;
  } rows[] = {
      {"hide", [](TTruthScene &s) { s.Top->hide(); }, [](TTruthScene &s) { s.Top->Hide(); }},
      {"setVisible(false)", [](TTruthScene &s) { s.Top->setVisible(false); },
       [](TTruthScene &s) { s.Top->SetVisible(false); }},
      {"setHidden(true)", [](TTruthScene &s) { s.Top->setHidden(true); },
       [](TTruthScene &s) { s.Top->Hide(); }},
      {"show after hide",
       [](TTruthScene &s) {
         s.Top->hide();
         s.Top->show();
       },
       [](TTruthScene &s) {
         s.Top->Hide();
         s.Top->Show();
       }},
      {"into a bordered panel", [](TTruthScene &s) { s.Top->setParent(s.Other); },
       [](TTruthScene &s) { s.Top->SetParent(s.Other); }},
      {"out of every parent", [](TTruthScene &s) { s.Top->setParent(nullptr); },
       [](TTruthScene &s) { s.Top->SetParent(nullptr); }},
      {"out and back",
       [](TTruthScene &s) {
         // Qt hides a widget on setParent, twice here. Top must still count as visible at the end,
         // because no step asked to hide it.
         s.Top->setParent(nullptr);
         s.Top->setParent(s.Form);
       },
       [](TTruthScene &s) {
         s.Top->SetParent(nullptr);
         s.Top->SetParent(s.Form);
       }},
      {"a hidden control into a bordered panel",
       [](TTruthScene &s) {
         s.Top->hide();
         s.Top->setParent(s.Other);
       },
       [](TTruthScene &s) {
         s.Top->Hide();
         s.Top->SetParent(s.Other);
       }},
      {"a new font", [bigBold](TTruthScene &s) { s.Top->setFont(bigBold(s)); },
       [bigBoldFont](TTruthScene &s) {
         TFont font;
         bigBoldFont(s, font);
         s.Top->SetFont(font);
       }},
  };
  for (const auto &row : rows) {
    TTruthScene viaQt, viaLayer;
    row.qt(viaQt);
    row.layer(viaLayer);
    // A control moved by Qt's setParent shows once the loop runs (Qt hides
    // it when the move is done); the layer's state is right at once.
    EXPECT_EQ(viaQt.Top->Visible(), viaLayer.Top->Visible()) << row.name;
    // Rest's bounds tell whether the form was realigned inside the call: once Top is hidden or
    // moved elsewhere, Rest must already fill all 120 rows.
    EXPECT_EQ(viaQt.Rest->BoundsRect(), viaLayer.Rest->BoundsRect()) << row.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(StateOf(viaQt), StateOf(viaLayer)) << row.name;
    // With no parent, Top is a window of its own, which Qt leaves hidden after setParent, so its
    // hidden flag need not agree with Visible().
    if (viaQt.Top->Parent()) {
      EXPECT_EQ(viaQt.Top->isHidden(), !viaQt.Top->Visible()) << row.name;
    }
  }
}

TEST(OneTruth, APanelHiddenThroughQtGivesItsRoomBack) {
  TApplication app;
  TTruthScene s;
  ASSERT_EQ(s.Rest->Top(), 30);
  s.Top->hide();
  EXPECT_FALSE(s.Top->Visible());
  EXPECT_EQ(s.Rest->BoundsRect(), Rect(0, 0, 200, 120));
  s.Top->show();
  EXPECT_TRUE(s.Top->Visible());
  EXPECT_EQ(s.Rest->Top(), 30);
}

TEST(OneTruth, AFormShownThroughQtIsPlacedAndFocusedAlike) {
  TApplication app;
  const struct {
    const char *name;
    void (*show)(TForm *);
  } rows[] = {{"show()", [](TForm *f) { f->show(); }},
              {"setVisible(true)", [](TForm *f) { f->setVisible(true); }},
              {"Show()", [](TForm *f) { f->Show(); }}};
  for (const auto &row : rows) {
    auto *form = CreateForm<TForm>(nullptr);
    // Centring must override the left of 0 given in the next line. With an available area 1920
    // wide starting at 0, Left becomes (1920 - 300) / 2 = 810.
    form->SetPosition(poScreenCenter);
    form->SetBounds(0, 0, 300, 200);
    auto *first = CreateControl<TWinControl>(form, "First", form, 0, 0, 50, 20);
    auto *second = CreateControl<TWinControl>(form, "Second", form, 0, 30, 50, 20);
    first->SetTabStop(true);
    second->SetTabStop(true);
    second->setFocusPolicy(Qt::StrongFocus);
    // Both controls are tab stops and First is created before Second, so focus on Second shows
    // that the active control was honoured and not simply the first stop taken.
    form->SetActiveControl(second);
    row.show(form);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(form->Visible()) << row.name;
    EXPECT_EQ(form->Left(), area.x() + (area.width() - 300) / 2) << row.name;
    // focusWidget() is the form's own record of its focused child, so this check does not need the
    // window to be active.
    EXPECT_EQ(form->focusWidget(), second) << row.name;
    form->hide();
    EXPECT_FALSE(form->Visible()) << row.name;
    delete form;
  }
}

// ---------------------------------------------------------------------------
// Geometry, alignment and resize notifications take effect at once on a form
// that was never shown (a calendar reported cells sized from Qt's default).

TEST(HiddenLayout, SizesAlignmentAndOnResizeApplyBeforeTheFirstShow) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetAlign(alClient);
  auto *calendar = new TCalendar(form);
  calendar->SetParent(panel);
  calendar->SetAlign(alClient);
  int formResizes = 0, panelResizes = 0;
  form->OnResize = [&](TObject *) { ++formResizes; };
  panel->OnResize = [&](TObject *) { ++panelResizes; };

  form->SetClientWidth(708);
  form->SetClientHeight(351);
  ASSERT_FALSE(form->isVisible());
  // Width and height are set in separate calls and each is a resize of its own: two for the form,
  // and two for the panel that follows it.
  EXPECT_EQ(formResizes, 2);
  EXPECT_EQ(panelResizes, 2);
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 708, 351));
  // The panel's raised bevel takes one pixel each side; seven columns share
  // the 706 x 349 pixels left, less six grid lines each way.
  EXPECT_EQ(calendar->BoundsRect(), Rect(1, 1, 707, 350));
  // (706 - 6) / 7 = 100 wide and (349 - 6) / 7 = 49 high, with no pixels over.
  EXPECT_EQ(calendar->ColWidths(0), 100);
  EXPECT_EQ(calendar->RowHeights(0), 49);

  panel->SetBounds(0, 0, 10, 10); // aligned: the form puts it back at once
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 708, 351));

  // Showing the form brings Qt's held-back resize events: no second round.
  const int before = panelResizes;
  // The count in before was read after the SetBounds above, since putting the panel back may raise
  // resizes of its own.
  form->Show();
  QCoreApplication::processEvents();
  EXPECT_EQ(panelResizes, before);
  delete form;
}

} // namespace
