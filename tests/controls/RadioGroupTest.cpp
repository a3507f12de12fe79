// The radio group: its item-index rules, and clicks and arrow keys raising
// OnClick only on a change.
#include "RadioGroup.h"
#include "Form.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Five items, so the valid indices run from 0 to 4.
QStringList Ratings() {
  return {"Bad", "Poor", "Fair", "Good", "Best"};
}

TEST(RadioGroup, ItemIndexRules) {
  // From is selected before the handler is attached, Set is then written, and Clicks is how often
  // that second write alone raises OnClick.
  struct Row {
    const char *Name;
    int From;
    int Set;
    int Expected;
    int Clicks;
  };
  // An index is first brought into range and then compared with the current one: 9 becomes 4,
  // which is a change from 1 but not from 4. Clearing the selection raises no OnClick, even though
  // the index changes from 2 to -1.
  const Row rows[] = {
      {"another button", 1, 3, 3, 1},
      {"the same button", 3, 3, 3, 0},
      {"from none", -1, 0, 0, 1},
      {"-1 clears", 2, -1, -1, 0},
      {"below -1 counts as -1", 2, -5, -1, 0},
      {"beyond the last is the last", 1, 9, 4, 1},
      {"beyond the last when the last is selected", 4, 9, 4, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TRadioGroup group(nullptr);
    group.SetColumns(5);
    group.SetItems(Ratings());
    group.SetItemIndex(row.From);
    int clicks = 0;
    group.OnClick = [&](TObject *) { ++clicks; };
    group.SetItemIndex(row.Set);
    EXPECT_EQ(group.ItemIndex(), row.Expected);
    EXPECT_EQ(clicks, row.Clicks);
    const QList<QRadioButton *> buttons = group.findChildren<QRadioButton *>();
    // Relies on the buttons being found in item order. With an expected index of -1 no button may
    // be checked.
    for (int i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->isChecked(), i == row.Expected);
  }
}

TEST(RadioGroup, UserClickRaisesOnClickOnlyOnAChange) {
  TForm form(nullptr);
  TRadioGroup *group = new TRadioGroup(&form);
  group->SetParent(&form);
  group->SetBounds(0, 0, 245, 32);
  group->SetColumns(5);
  group->SetItems(Ratings());
  int clicks = 0;
  group->OnClick = [&](TObject *) { ++clicks; };
  form.Show();
  QRadioButton *good = group->findChildren<QRadioButton *>().at(3);
  QTest::mouseClick(good, Qt::LeftButton);
  // The second click lands on a button that is already checked, so the count stays at 1.
  QTest::mouseClick(good, Qt::LeftButton);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_TRUE(good->isChecked());
  EXPECT_EQ(clicks, 1);
  // The arrow keys select the neighbour, as clicking it would.
  QApplication::setActiveWindow(&form);
  // Without an active window there may be no focus widget to send the keys to.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The keys below go to whichever widget receives the focus from this call, so the group has to
  // pass it on to one that handles arrows.
  group->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(group->ItemIndex(), 4);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // already the last
  // The selection stops at the end and does not wrap round to the first item, and no click is
  // counted.
  EXPECT_EQ(group->ItemIndex(), 4);
  EXPECT_EQ(clicks, 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_EQ(clicks, 3);
  group->SetEnabled(false);
  // The first button is not the selected one, so an enabled group would move to 0 and raise a
  // fourth click.
  QTest::mouseClick(group->findChildren<QRadioButton *>().at(0), Qt::LeftButton);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_EQ(clicks, 3);
}

} // namespace
