// The check box's click rule.
#include "CheckBox.h"
#include "Application.h"
#include "Form.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// OnClick follows the value, not the mouse: code that changes Checked raises it, code that writes
// the same value does not. Two clicks go from false to true to false, so the handler runs twice
// and the box ends unticked.
TEST(CheckBox, OnClickRunsWheneverCheckedChanges) {
  const struct {
    const char *name;
    std::function<void(TCheckBox *)> act;
    bool checked;
    int clicks;
  } rows[] = {
      {"a mouse click ticks",
       [](TCheckBox *b) { QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton); }, true, 1},
      {"Space ticks",
       [](TCheckBox *b) { QTest::keyClick(b->findChild<QWidget *>(), Qt::Key_Space); }, true, 1},
      {"code changing Checked", [](TCheckBox *b) { b->SetChecked(true); }, true, 1},
      {"code setting the same value", [](TCheckBox *b) { b->SetChecked(false); }, false, 0},
      {"two clicks",
       [](TCheckBox *b) {
         QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton);
         QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton);
       },
       false, 2},
  };
  for (const auto &row : rows) {
    TApplication app;
    TForm *form = CreateForm<TForm>(nullptr);
    auto *box = new TCheckBox(form);
    box->SetParent(form);
    box->SetCaption("&Show");
    form->Show();
    int clicks = 0;
    bool seen = false;
    // The handler reads Checked() while it runs, so seen tells whether the value was already the
    // new one at the time of the event.
    box->OnClick = [&](TObject *sender) {
      EXPECT_EQ(sender, box);
      seen = box->Checked();
      ++clicks;
    };
    row.act(box);
    EXPECT_EQ(box->Checked(), row.checked) << row.name;
    EXPECT_EQ(clicks, row.clicks) << row.name;
    // Without a click seen is never written, so there is nothing to compare.
    if (clicks) {
      EXPECT_EQ(seen, row.checked) << row.name << ": the handler sees the new value";
    }
    delete form;
  }
}

TEST(CheckBox, AHandlerAttachedAfterCheckedSeesNothing) {
  TApplication app;
  TForm *form = CreateForm<TForm>(nullptr);
  auto *box = new TCheckBox(form);
  box->SetParent(form);
  // The change happens before a handler is attached, and it is not kept back and reported later.
  box->SetChecked(true);
  int clicks = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(box->Checked());
  delete form;
}

} // namespace
