// The combo box's events as a user raises them: a choice from the list
// clicks, then changes once; typing only changes; an item index set from code
// follows its rules and raises nothing.
#include "ComboBox.h"
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

TEST(ComboBox, AChoiceClicksThenChangesOnceAndTypingChanges) {
  TApplication app;
  TForm *form = CreateForm<TForm>(nullptr);
  auto *box = new TComboBox(form);
  box->SetParent(form);
  box->SetItems({"8", "9", "10"});
  box->SetText("9");
  std::vector<std::string> log;
  box->OnClick = [&](TObject *) { log.push_back("click " + box->Text().toStdString()); };
  box->OnChange = [&](TObject *) { log.push_back("change " + box->Text().toStdString()); };
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  box->SetFocus();

  QTest::keyClick(box->findChild<QComboBox *>(), Qt::Key_Down);
  EXPECT_EQ(log, (std::vector<std::string>{"click 10", "change 10"}));
  log.clear();
  QTest::keyClicks(box->findChild<QLineEdit *>(), "x");
  EXPECT_EQ(log, (std::vector<std::string>{"change 10x"}));
  log.clear();
  box->SetText("8");
  box->SetItemIndex(1);
  EXPECT_TRUE(log.empty()) << "changes from code raise nothing";
  delete form;
}

TEST(ComboBox, ItemIndexRulesAreSilent) {
  struct Row {
    const char *Name;
    int Set;
    int Expected;
  };
  const Row rows[] = {{"an item", 1, 1}, {"-1", -1, -1}, {"below -1", -3, -1}, {"beyond", 3, -1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TComboBox box(nullptr);
    box.SetStyle(csDropDownList);
    box.SetItems({"Beginner", "Intermediate", "Advanced"});
    box.SetItemIndex(2);
    int events = 0;
    box.OnClick = box.OnChange = [&](TObject *) { ++events; };
    box.SetItemIndex(row.Set);
    EXPECT_EQ(box.ItemIndex(), row.Expected);
    EXPECT_EQ(box.Text(), row.Expected >= 0 ? box.Items()[row.Expected] : QString());
    EXPECT_EQ(events, 0);
  }
}

// ---------------------------------------------------------------------------
// Guard flags come down when a throw leaves their scope.

// A combo box whose text-change step fails once, as an overriding control's may.
class TFailingComboBox : public TComboBox {
public:
  using TComboBox::TComboBox;
  bool FailNext = false;

protected:
  void TextChanged() override {
    TComboBox::TextChanged();
    if (FailNext) {
      FailNext = false;
      throw Exception("text change failed");
    }
  }
};

TEST(GuardFlags, AThrowWhileTheComboBoxSyncsItsTextKeepsTextWritesWorking) {
  TApplication app;
  TFailingComboBox combo(nullptr);
  combo.SetStyle(csDropDownList);
  combo.SetItems({"Alpha", "Beta", "Gamma"});
  combo.FailNext = true;
  EXPECT_THROW(combo.SetItemIndex(1), Exception);
  combo.SetText("Gamma");
  EXPECT_EQ(combo.ItemIndex(), 2) << "a text written from code selects its item";
}

} // namespace
