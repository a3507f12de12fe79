// Item strings: reading into the eight fields with StrToInt's number
// rules, writing back normalised, and the rewrite at the start of each build.
#include "ComboBox.h"
#include "ToolbarTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Gives gtest plain text to print when a comparison fails.
std::string S(const QString &s) {
  return s.toStdString();
}

TEST(ItemString, ValidLinesReadAndWriteBackNormalised) {
  // The third and eighth fields wrap to a byte: 257 is kept as 257 - 256 = 1, -1 as 255 and -256
  // as 0. The first field is a 32-bit int, so $FFFFFFFF reads as -1. The written text comes from
  // the stored value, which is why 256 in the third field comes back as 0.
  const struct {
    const char *line;
    TFlButton item;
    const char *written;
  } rows[] = {
      {"2;New;255;C_NEW;;;0;0", {2, "New", 255, "C_NEW", "", "", 0, 0}, "2;New;255;C_NEW;;;0;0"},
      {"5;Font;1;C_FONT;C_FONT;Arial;0;0",
       {5, "Font", 1, "C_FONT", "C_FONT", "Arial", 0, 0},
       "5;Font;1;C_FONT;C_FONT;Arial;0;0"},
      {"4;Save;255;C_SAVE;;;2;255",
       {4, "Save", 255, "C_SAVE", "", "", 2, 255},
       "4;Save;255;C_SAVE;;;2;255"},
      // Number normalisation: blanks, "+", leading zeros, "$" hexadecimal.
      {"  07;Tip;+1; N ;;;0002;  $0A", {7, "Tip", 1, " N ", "", "", 2, 10}, "7;Tip;1; N ;;;2;10"},
      {"$FFFFFFFF;x;$ff;n;;;-3;0", {-1, "x", 255, "n", "", "", -3, 0}, "-1;x;255;n;;;-3;0"},
      // The byte fields keep their low 8 bits.
      {"1;A;256;N;;;0;257", {1, "A", 0, "N", "", "", 0, 1}, "1;A;0;N;;;0;1"},
      {"1;A;-1;N;;;0;-256", {1, "A", 255, "N", "", "", 0, 0}, "1;A;255;N;;;0;0"},
      // A group index that does not convert is 0, silently.
      {"3;Open;1;C_OPEN;;;x;0", {3, "Open", 1, "C_OPEN", "", "", 0, 0}, "3;Open;1;C_OPEN;;;0;0"},
      {"3;Open;1;C_OPEN;;;;0", {3, "Open", 1, "C_OPEN", "", "", 0, 0}, "3;Open;1;C_OPEN;;;0;0"},
      // Fields after the eighth are ignored, however many.
      {"1;A;1;N;;;0;0;nine", {1, "A", 1, "N", "", "", 0, 0}, "1;A;1;N;;;0;0"},
      {"1;A;1;N;;;0;0;9;10;11", {1, "A", 1, "N", "", "", 0, 0}, "1;A;1;N;;;0;0"},
      {"1;A;1;N;;;0;0;9;10;11;12;13", {1, "A", 1, "N", "", "", 0, 0}, "1;A;1;N;;;0;0"},
      // Short lines: the missing fields are empty or zero.
      {"7", {7, "", 0, "", "", "", 0, 0}, "7;;0;;;;0;0"},
      {"7;Tip", {7, "Tip", 0, "", "", "", 0, 0}, "7;Tip;0;;;;0;0"},
      {"7;Tip;1;N;C_SIZE;12;3",
       {7, "Tip", 1, "N", "C_SIZE", "12", 3, 0},
       "7;Tip;1;N;C_SIZE;12;3;0"},
  };
  for (const auto &row : rows) {
    // Each row gets its own toolbar, with neither owner nor parent; reading and writing lines
    // needs no form and no build.
    TFloatPnl toolbar(nullptr);
    toolbar.Items()->SetLines({QString::fromLatin1(row.line)});
    EXPECT_EQ(toolbar.ReadItem(0), row.item) << row.line;
    toolbar.WriteItem(0, toolbar.ReadItem(0));
    EXPECT_EQ(S(toolbar.Items()->Strings(0)), row.written) << row.line;
    EXPECT_EQ(toolbar.ReadItem(0), row.item) << row.line << ": written, it reads the same";
  }
}

// The first line fills all eight fields with non-empty, non-zero values, so a field carried over
// into "7;B" would show up in its rewritten line.
TEST(ItemString, AShortLineTakesNothingFromTheLineBefore) {
  TFloatPnl toolbar(nullptr);
  toolbar.Items()->SetLines({"1;A;1;NA;C_SIZE;Arial;2;1", "7;B"});
  toolbar.BuildControls();
  EXPECT_EQ(Lines(&toolbar), (QStringList{"1;A;1;NA;C_SIZE;Arial;2;1", "7;B;0;;;;0;0"}));
}

// The bad line sits between two good ones whose leading zeros show how far the rewrite got: "02"
// has become "2" when the error is raised, while "04" is still as it was.
TEST(ItemString, ABadNumberStopsTheBuildWithTheConversionMessage) {
  const struct {
    const char *name;
    const char *line;
    const char *message;
  } rows[] = {
      {"first field a letter", "x;Open;1;C_OPEN;;;0;0", "'x' is not a valid integer value"},
      {"first field empty", ";Open;1;C_OPEN;;;0;0", "'' is not a valid integer value"},
      {"third field with a trailing blank", "3;Open;1 ;C_OPEN;;;0;0",
       "'1 ' is not a valid integer value"},
      {"third field out of range", "3;Open;2147483648;C_OPEN;;;0;0",
       "'2147483648' is not a valid integer value"},
      {"eighth field a letter", "3;Open;1;C_OPEN;;;0;y", "'y' is not a valid integer value"},
      {"eighth field empty", "3;Open;1;C_OPEN;;;0;", "'' is not a valid integer value"},
  };
  for (const auto &row : rows) {
    THost host;
    TFloatPnl *toolbar = host.AddToolbar({"02;New;255;C_NEW;;;0;0", "", "4;Save;1;C_SAVE;;;0;0"});
    const std::vector<std::string> before = Layout(toolbar);
    const int width = toolbar->HorzWidth(), height = toolbar->VertHeight();
    // Layout compares only text, so a rebuild giving the same names and places would pass it;
    // comparing the pointer shows that the first control itself was kept.
    TControl *firstControl = toolbar->Controls(0);
    // Changing the lines through Items() does not build, so the old controls stand until
    // BuildControls is called below.
    toolbar->Items()->SetLines(
        {"02;New;255;C_NEW;;;0;0", QString::fromLatin1(row.line), "04;x;1;;;;0;0"});
    try {
      toolbar->BuildControls();
      ADD_FAILURE() << row.name << ": no error";
    } catch (const EConvertError &e) {
      EXPECT_EQ(S(e.Message()), row.message) << row.name;
    }
    EXPECT_EQ(Layout(toolbar), before) << row.name << ": the old controls stay";
    EXPECT_EQ(toolbar->Controls(0), firstControl) << row.name;
    EXPECT_EQ(toolbar->HorzWidth(), width) << row.name;
    EXPECT_EQ(toolbar->VertHeight(), height) << row.name;
    EXPECT_EQ(Lines(toolbar), (QStringList{"2;New;255;C_NEW;;;0;0", QString::fromLatin1(row.line),
                                           "04;x;1;;;;0;0"}))
        << row.name << ": the lines before the bad one are rewritten, the rest not";
  }
}

// Here the error comes out of SetItems, which builds and then docks.
TEST(ItemString, ABadLineAssignedThroughItemsRaisesAndKeepsThePlace) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3, dpTop);
  TWinControl *parent = toolbar->Parent();
  TStringList bad{"5;Font;x;C_FONT;C_FONT;Arial;0;0"};
  // Asks for another edge first, so a docking step that ran in spite of the error would give the
  // toolbar a different parent.
  toolbar->SetDropPos(dpLeft);
  EXPECT_THROW(toolbar->SetItems(&bad), EConvertError);
  EXPECT_EQ(toolbar->Parent(), parent) << "the docking step did not run";
  EXPECT_EQ(toolbar->Controls(0)->Name(), "C_FONT");
}

// The current text of the combo box named Name.
TComboBox *Combo(TFloatPnl *toolbar, const char *name) {
  // Null when no component has that name or it is not a combo box; the tests use the result
  // unchecked. A build makes new boxes, so look the box up again afterwards instead of keeping the
  // pointer.
  return dynamic_cast<TComboBox *>(toolbar->FindComponent(name));
}

// The sixth field is the one that takes the box's text: "Arial" gives way to "Liberation Serif"
// and "100" to "13", while the other fields stay the same.
TEST(ItemString, EachBuildCarriesTheComboTextsIntoTheLines) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  Combo(toolbar, "C_FONT")->SetText("Liberation Serif");
  Combo(toolbar, "C_SIZE")->SetText("13"); // not in the list: kept as typed
  toolbar->BuildControls();
  EXPECT_EQ(Lines(toolbar), (QStringList{"5;Font;1;C_FONT;C_FONT;Liberation Serif;0;0",
                                         "5;Size;1;C_SIZE;C_SIZE;13;0;0"}));
  EXPECT_EQ(S(Combo(toolbar, "C_SIZE")->Text()), "13") << "the new box shows the carried text";
}

// Kept as typed, the semicolons would make "A" the sixth field, "B" the seventh and leave the
// eighth empty, and an empty eighth field raises EConvertError. The build therefore turns each one
// into a comma.
TEST(ItemString, ASemicolonTypedIntoABoxNeverSplitsItsLine) {
  THost host;
  TFloatPnl *toolbar = host.AddToolbar(DemoItems3);
  host.Show();
  // The text is typed with key events, so the window must be active before the box can take the
  // focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.Form));
  TComboBox *font = Combo(toolbar, "C_FONT");
  font->SetFocus();
  QLineEdit *edit = font->findChild<QLineEdit *>();
  // Selects the old text so that typing replaces "Arial" instead of adding to it.
  edit->selectAll();
  QTest::keyClicks(edit, "A;B;;;;;;;C");
  toolbar->BuildControls();
  EXPECT_EQ(S(Lines(toolbar)[0]), "5;Font;1;C_FONT;C_FONT;A,B,,,,,,,C;0;0");
  EXPECT_EQ(S(toolbar->ReadItem(0).Text), "A,B,,,,,,,C");
  EXPECT_EQ(toolbar->ReadItem(0).GroupIndex, 0);
}

// An empty line is a gap, not an item with missing fields: it is not read, as its empty first
// field would raise, nor is it written back as zeros and semicolons.
TEST(ItemString, EmptyLinesAreNeverTouched) {
  TFloatPnl toolbar(nullptr);
  toolbar.Items()->SetLines({"", "01;A;1;N;;;0;0", ""});
  toolbar.BuildControls();
  EXPECT_EQ(Lines(&toolbar), (QStringList{"", "1;A;1;N;;;0;0", ""}));
}

} // namespace
