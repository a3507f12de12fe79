// Alignment order (top, bottom, left, right, then client), inside panels' client areas.
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"

#include <gtest/gtest.h>

using namespace lp;

void PrintTo(const TRect &r, std::ostream *os) {
  *os << "(" << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height() << ")";
}

namespace {

struct Child {
  TAlign align;
  TRect bounds; // before aligning: left, top, right, bottom
  bool visible = true;
};

// Lays the children out in a 200 x 100 container and returns their bounds.
std::vector<TRect> Layout(const std::vector<Child> &children) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 200, 100);
  std::vector<TControl *> made;
  for (const Child &c : children) {
    auto *control = new TWinControl(&parent);
    control->SetBoundsRect(c.bounds);
    control->SetVisible(c.visible);
    control->SetParent(&parent);
    control->SetAlign(c.align);
    made.push_back(control);
  }
  std::vector<TRect> result;
  for (TControl *c : made) result.push_back(c->BoundsRect());
  return result;
}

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

} // namespace
