// Building: the layout rules and the demo's worked results, glyphs, names,
// groups and the combo boxes; a rebuild while a box has the focus.
#include "ComboBox.h"
#include "Screen.h"
#include "SpeedButton.h"
#include "ToolbarTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

using Strings = std::vector<std::string>;

// Each control's offset is the previous one's plus its width or height, with 5 more for a gap. In
// the first row C_SAVE at 50 is 23 wide and a gap follows, so C_PRINT lands at 50 + 23 + 5 = 78.
// The total also counts 1 per item that the offsets leave out: 9 + 10 * (23 + 1) + (124 + 1) + 5 *
// 5 = 399.
TEST(Build, TheDemoToolbarsWorkedResults) {
  const struct {
    const char *name;
    const QStringList &lines;
    TDropPosition where;
    // One entry per placed control, as kind:name@left,top. Gaps get no entry, which is why 16
    // lines give 11.
    Strings layout;
    // Both lengths are expected whatever the drop position, so a docked and a floating toolbar
    // with the same lines share them. As a column the first row would hold 11 buttons 22 high: 9 +
    // 11 * (22 + 1) + 5 * 5 = 287.
    int horzWidth, vertHeight;
  } rows[] = {
      {"16 lines in a row",
       DemoItems1,
       dpTop,
       {"Button:C_NEW@4,4", "Button:C_OPEN@27,4", "Button:C_SAVE@50,4", "Button:C_PRINT@78,4",
        "Button:C_PREVIEW@101,4", "Button:C_SEND@129,4", "Button:C_CUT@157,4",
        "Button:C_COPY@180,4", "Button:C_PASTE@203,4", "Button:C_HELP@231,4", "Combo:C_FONT@259,4"},
       399,
       287},
      {"14 lines in a column",
       DemoItems2,
       dpLeft,
       {"Button:C_NEW@4,4", "Button:C_OPEN@4,26", "Button:C_SAVE@4,48", "Button:C_PRINT@4,75",
        "Button:C_PREVIEW@4,97", "Button:C_SEND@4,124", "Button:C_CUT@4,151", "Button:C_COPY@4,173",
        "Button:C_PASTE@4,195", "Button:C_HELP@4,222"},
       269,
       259},
      {"font and size in a row",
       DemoItems3,
       dpBottom,
       {"Combo:C_FONT@4,4", "Combo:C_SIZE@128,4"},
       182,
       55},
      {"font and size in a column: two buttons",
       DemoItems3,
       dpRight,
       {"Button:C_FONT@4,4", "Button:C_SIZE@4,26"},
       182,
       55},
      {"floating: a row below the caption strip",
       DemoItems3,
       dpFloat,
       {"Combo:C_FONT@4,25", "Combo:C_SIZE@128,25"},
       182,
       55},
  };
  for (const auto &row : rows) {
    THost host;
    TFloatPnl *toolbar = host.AddToolbar(row.lines, row.where);
    EXPECT_EQ(Layout(toolbar), row.layout) << row.name;
    EXPECT_EQ(toolbar->HorzWidth(), row.horzWidth) << row.name;
    EXPECT_EQ(toolbar->VertHeight(), row.vertHeight) << row.name;
    // The thickness across the toolbar stays at 32 in both directions, however many lines there
    // are.
    EXPECT_EQ(toolbar->VertWidth(), 32) << row.name;
    EXPECT_EQ(toolbar->HorzHeight(), 32) << row.name;
  }
}

// An empty toolbar is 9 long and a gap adds 5, so three gaps give 9 + 15 = 24. An item whose kind
// is not recognised still adds its 1 but takes no room in the layout: C sits at 4 + 23 = 27,
// directly after A.
TEST(Build, LengthsOfGapsAndOfItemsThatBuildNothing) {
  const struct {
    const char *name;
    QStringList lines;
    int length;
    Strings layout;
  } rows[] = {
      {"no lines", {}, 9, {}},
      {"one gap", {""}, 14, {}},
      {"three gaps", {"", "", ""}, 24, {}},
      {"an unknown kind adds 1 and places nothing",
       {"1;A;1;A;;;0;0", "1;B;1;B;LIST;;0;0", "1;C;1;C;;;0;0"},
       9 + 23 + 1 + 23 + 1 + 1,
       {"Button:A@4,4", "Button:C@27,4"}},
      {"the kinds are case-sensitive", {"1;F;1;F;c_font;;0;0"}, 10, {}},
  };
  for (const auto &row : rows) {
    THost host;
    TFloatPnl *toolbar = host.AddToolbar(row.lines);
    EXPECT_EQ(toolbar->HorzWidth(), row.length) << row.name;
    EXPECT_EQ(Layout(toolbar), row.layout) << row.name;
  }
  THost host;
  EXPECT_EQ(host.AddToolbar({"", "", ""}, dpLeft)->VertHeight(), 24) << "the column alike";
}

// The edited text has to outlive the box: a build stores it in the item's line, and the next build
// that makes a box reads it back from there.
TEST(Build, AFontItemIsAButtonInAColumnAndComesBackWithItsText) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpTop);
  dynamic_cast<TComboBox *>(toolbar->FindComponent("C_SIZE"))->SetText("36");
  toolbar->SetDropPos(dpLeft);
  toolbar->BuildControls();
  // The build replaced the box, so the control has to be looked up again by name; an earlier
  // pointer must not be reused.
  auto *button = dynamic_cast<TSpeedButton *>(toolbar->FindComponent("C_SIZE"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Width(), 23);
  EXPECT_EQ(button->Height(), 22);
  EXPECT_TRUE(button->Visible());
  EXPECT_EQ(button->Glyph()->Image().pixel(7, 7), GlyphColour(5));
  // A second build in button form has no box to read a text from, so it must keep the stored 36
  // rather than blank it.
  toolbar->BuildControls();
  EXPECT_EQ(Lines(toolbar)[1], "5;Size;1;C_SIZE;C_SIZE;36;0;0") << "a button leaves the text";
  toolbar->SetDropPos(dpBottom);
  toolbar->BuildControls();
  EXPECT_EQ(dynamic_cast<TComboBox *>(toolbar->FindComponent("C_SIZE"))->Text(), "36");
}

TEST(Build, ButtonsTakeTheirItemsSettings) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems2, dpLeft);
  auto button = [&](const char *name) {
    return dynamic_cast<TSpeedButton *>(toolbar->FindComponent(name));
  };
  ASSERT_NE(button("C_SAVE"), nullptr);
  EXPECT_TRUE(button("C_SAVE")->Down());
  EXPECT_FALSE(button("C_NEW")->Down());
  // The group index comes from the item's line, as the pressed state does.
  EXPECT_EQ(button("C_NEW")->GroupIndex(), 2);
  EXPECT_EQ(button("C_PRINT")->Hint(), "Print");
  EXPECT_TRUE(button("C_PRINT")->ShowHint());
  EXPECT_EQ(button("C_PRINT")->NumGlyphs(), 1);
  EXPECT_EQ(button("C_PRINT")->Glyph()->Image().pixel(7, 7), GlyphColour(8));
  EXPECT_EQ(button("C_PRINT")->Glyph()->Image().pixel(0, 15), qRgb(255, 255, 255));
  EXPECT_EQ(button("C_PRINT")->Owner(), toolbar);
  EXPECT_EQ(button("C_PRINT")->Parent(), toolbar);
}

// A refused glyph or name costs the button only that one setting. It still takes its place at 4 +
// 23 = 27, and a button refused its name keeps its picture. Names differing only in case count as
// the same, so "a" is refused after "A".
TEST(Build, WhatIsRefusedIsLeftOutAndTheBuildGoesOn) {
  const struct {
    const char *name;
    QStringList lines;
    Strings layout;
    bool glyph; // the second button has a picture
  } rows[] = {
      {"a glyph the list does not hold",
       {"1;A;1;A;;;0;0", "99;B;1;B;;;0;0"},
       {"Button:A@4,4", "Button:B@27,4"},
       false},
      {"a name that is no identifier",
       {"1;A;1;A;;;0;0", "1;B;1;Save As;;;0;0"},
       {"Button:A@4,4", "Button:@27,4"},
       true},
      {"a name used twice",
       {"1;A;1;A;;;0;0", "1;B;1;a;;;0;0"},
       {"Button:A@4,4", "Button:@27,4"},
       true},
  };
  for (const auto &row : rows) {
    THost host;
    TFloatPnl *toolbar = host.AddToolbar(row.lines);
    EXPECT_EQ(Layout(toolbar), row.layout) << row.name;
    // Taken by position, because a button whose name was refused cannot be found by name.
    auto *second = dynamic_cast<TSpeedButton *>(toolbar->Controls(1));
    EXPECT_EQ(second->Glyph()->Empty(), !row.glyph) << row.name;
  }
  THost host;
  TFloatPnl *toolbar = host.AddToolbar({});
  // The image list has to go before the items are set, since SetItems already builds the controls.
  toolbar->SetSmallImageList(nullptr);
  TStringList lines{"1;A;1;A;;;0;0"};
  toolbar->SetItems(&lines);
  EXPECT_TRUE(dynamic_cast<TSpeedButton *>(toolbar->Controls(0))->Glyph()->Empty())
      << "no image list: no pictures";
}

// The build does not apply the group's one-pressed rule: the second button going down leaves the
// first down. The last field counts as pressed when it is 1 or 255.
TEST(Build, TwoItemsOfAGroupMarkedDownBothStartPressed) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar({"1;A;1;A;;;4;1", "1;B;1;B;;;4;255", "1;C;1;C;;;4;0"});
  auto down = [&](int i) { return dynamic_cast<TSpeedButton *>(toolbar->Controls(i))->Down(); };
  EXPECT_TRUE(down(0));
  EXPECT_TRUE(down(1));
  EXPECT_FALSE(down(2));
}

TEST(Build, TheComboBoxes) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  auto *font = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_FONT"));
  auto *size = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_SIZE"));
  ASSERT_TRUE(font && size);
  EXPECT_EQ(font->Items(), Screen->Fonts());
  EXPECT_EQ(font->Text(), "Arial");
  // This width sets where the next control starts: 4 + 124 = 128 for C_SIZE.
  EXPECT_EQ(font->Width(), 124);
  EXPECT_EQ(font->Height(), 22);
  EXPECT_EQ(size->Items(), (QStringList{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22",
                                        "24", "26", "28", "36", "48", "72"}));
  EXPECT_EQ(size->Text(), "100") << "any text, also one not in the list";
  EXPECT_EQ(size->Style(), csDropDown);
  EXPECT_EQ(size->Hint(), "Size");
}

// The second box is refused its name, so a lookup of C_FONT finds the first box for both lines.
// Both therefore store Arial, and the second box's own text, Courier or the Serif typed later, is
// lost.
TEST(Build, ADuplicateComboNameCarriesTheFirstBoxsTextIntoBothLines) {
  THost host;
  TFloatPnl *toolbar =
      host.AddToolbar({"5;Font;1;C_FONT;C_FONT;Arial;0;0", "5;Font;1;C_FONT;C_FONT;Courier;0;0"});
  EXPECT_EQ(Layout(toolbar), (Strings{"Combo:C_FONT@4,4", "Combo:@128,4"}));
  dynamic_cast<TComboBox *>(toolbar->Controls(1))->SetText("Serif");
  toolbar->BuildControls();
  EXPECT_EQ(Lines(toolbar),
            (QStringList{"5;Font;1;C_FONT;C_FONT;Arial;0;0", "5;Font;1;C_FONT;C_FONT;Arial;0;0"}));
}

TEST(Build, ARebuildDestroysTheFocusedBox) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  host.Show();
  // The window must be active before the box can take the focus that the next steps rely on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));
  auto *font = dynamic_cast<TComboBox *>(toolbar->FindComponent("C_FONT"));
  font->SetFocus();
  ASSERT_TRUE(font->Focused());
  toolbar->BuildControls();
  // Lets the event loop handle whatever the rebuild left pending before the focus is examined.
  QTest::qWait(10);
  // The rebuild has destroyed this box, so the pointer serves only as an address to compare and
  // must not be read through.
  EXPECT_NE(host.Form->ActiveControl(), font);
  // Hiding, showing and tabbing make the form restore and move its focus. Nothing is compared
  // afterwards: the test passes by getting through these steps without a crash on the destroyed
  // box.
  host.Form->Hide();
  host.Form->Show();
  QTest::keyClick(host.Form, Qt::Key_Tab);
}

} // namespace
