// The string list: index errors leave the list as it was, text splitting,
// change notification only for real changes.
#include "StringList.h"
#include "SysUtils.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The list in each row holds three items, so reading, replacing and deleting fail from index 3 on.
// Insert also takes 3, the Count, as an append, which is why its row needs 4.
TEST(StringList, BadIndexThrowsAndChangesNothing) {
  const struct {
    const char *name;
    std::function<void(TStringList &)> call;
    int index;
  } rows[] = {
      {"read past the end", [](TStringList &l) { (void)l.Strings(3); }, 3},
      {"read below 0", [](TStringList &l) { (void)l[-1]; }, -1},
      {"replace past the end", [](TStringList &l) { l.SetStrings(3, "x"); }, 3},
      {"insert beyond Count", [](TStringList &l) { l.Insert(4, "x"); }, 4},
      {"delete past the end", [](TStringList &l) { l.Delete(3); }, 3},
  };
  for (const auto &row : rows) {
    TStringList list{"a", "", "c"};
    int changes = 0;
    list.OnChange = [&](TObject *) { ++changes; };
    try {
      row.call(list);
      // Reached when the call returns normally. ADD_FAILURE does not end the test, so the checks
      // below and the other rows still run.
      ADD_FAILURE() << row.name << ": no error";
    } catch (const EListError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(row.index))
          << row.name;
    }
    EXPECT_EQ(list.Lines(), (QStringList{"a", "", "c"})) << row.name;
    EXPECT_EQ(changes, 0) << row.name;
  }
}

TEST(StringList, EditsAndTheirNotifications) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject *sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  EXPECT_EQ(list.Add("b"), 0);
  list.Insert(0, "a");
  list.Insert(2, "");      // Count itself appends
  list.SetStrings(1, "b"); // unchanged: no notification
  EXPECT_EQ(list.Lines(), (QStringList{"a", "b", ""}));
  // One each for Add and the two Inserts; writing "b" over "b" adds none.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(list.IndexOf("B"), 1) << "letter case ignored";
  EXPECT_EQ(list.IndexOf("z"), -1);

  TStringList copy;
  copy.Assign(list);
  list.Delete(0);
  EXPECT_EQ(copy.Lines(), (QStringList{"a", "b", ""})) << "Assign copies, it does not share";
  list.Clear();
  list.Clear();
  // The three from before, one for Delete and one for the first Clear.
  EXPECT_EQ(changes, 5) << "clearing an empty list is no change";
}

// A carriage return followed by a line feed is one break, so "a\r\nb\rc\nd" gives four lines, not
// five. A break at the end closes the last line and starts no empty one: "one\n" is one line.
TEST(StringList, TextSplitsAtEveryLineBreakKind) {
  const struct {
    const char *text;
    QStringList lines;
  } rows[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\n", {"a", "", "b"}},
  };
  for (const auto &row : rows) {
    TStringList list;
    list.SetText(QString::fromLatin1(row.text));
    EXPECT_EQ(list.Lines(), row.lines) << row.text;
  }
  TStringList list{"a", "", "b"};
  // Text ends every line with a line feed, the last included, so the result splits back into the
  // same three lines.
  EXPECT_EQ(list.Text(), QStringLiteral("a\n\nb\n"));
}

} // namespace
