// What the review window relies on of its controls: the item-index rules of
// the radio group and the drop-down list, the data-aware box's write-back and
// Escape, the navigator's hints, and the popup menu on a right click.
#include "ComboBox.h"
#include "DBCtrls.h"
#include "DBNavigator.h"
#include "DataSet.h"
#include "DataSource.h"
#include "ErrorLog.h"
#include "Fields.h"
#include "Form.h"
#include "Image.h"
#include "MemoryEngine.h"
#include "Panel.h"
#include "PopupMenu.h"
#include "RadioGroup.h"
#include "SysUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList Ratings() {
  return {"Bad", "Poor", "Fair", "Good", "Best"};
}

} // namespace

TEST(RadioGroup, ItemIndexRules) {
  struct Row {
    const char *Name;
    int From;
    int Set;
    int Expected;
    int Clicks;
  };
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
  QTest::mouseClick(good, Qt::LeftButton);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_TRUE(good->isChecked());
  EXPECT_EQ(clicks, 1);
  // The arrow keys select the neighbour, as clicking it would.
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  group->SetFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(group->ItemIndex(), 4);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // already the last
  EXPECT_EQ(group->ItemIndex(), 4);
  EXPECT_EQ(clicks, 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_EQ(clicks, 3);
  group->SetEnabled(false);
  QTest::mouseClick(group->findChildren<QRadioButton *>().at(0), Qt::LeftButton);
  EXPECT_EQ(group->ItemIndex(), 3);
  EXPECT_EQ(clicks, 3);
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

// A box whose change hook can be made to fail, as a handler in a derived
// control might; FailsLeft counts the failures still to come.
class TFailingEdit : public TDBEdit {
public:
  using TDBEdit::TDBEdit;
  int FailsLeft = 0;

protected:
  void TextChanged() override {
    TDBEdit::TextChanged();
    if (FailsLeft > 0) {
      --FailsLeft;
      throw Exception("the change hook failed");
    }
  }
};

// A shown form with one data-aware box on a one-record in-memory table.
struct TBoxFixture : ::testing::Test {
  TMemoryTable Data;
  TMemoryEngine Engine{Data};
  TForm Form{nullptr};
  TTable *Table = new TTable(&Form);
  TStringField *Title = new TStringField(&Form);
  TDataSource *Source = new TDataSource(&Form);
  TFailingEdit *Edit = new TFailingEdit(&Form);
  TDBEdit *Other = new TDBEdit(&Form);
  TErrorLog Errors;

  void SetUp() override {
    Data.Defs = {{"Title", ftString, 64, true}};
    Data.Rows = {{std::string("Stored")}};
    Table->SetEngine(&Engine);
    Table->SetTableName("tomeview.db");
    Title->SetFieldName("Title");
    Title->SetSize(64);
    Title->SetDataSet(Table);
    Source->SetDataSet(Table);
    for (TDBEdit *e : {static_cast<TDBEdit *>(Edit), Other}) {
      e->SetParent(&Form);
      e->SetDataSource(Source);
      e->SetDataField("Title");
    }
    Other->SetTop(30);
    Table->Open();
    Form.Show();
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Edit->SetFocus();
  }
  QLineEdit *Line() { return Edit->findChild<QLineEdit *>(); }
};

TEST_F(TBoxFixture, LeavingTheBoxWritesItsTextBack) {
  QTest::keyClicks(Line(), "!");
  EXPECT_EQ(Table->State(), dsEdit);
  EXPECT_EQ(Title->AsString(), "Stored");
  Other->SetFocus();
  EXPECT_EQ(Title->AsString(), "Stored!");
  EXPECT_TRUE(Errors.Messages.isEmpty());
}

TEST_F(TBoxFixture, EscapeRestoresTheBoxFromTheField) {
  QTest::keyClicks(Line(), "xyz");
  EXPECT_EQ(Edit->Text(), "Storedxyz");
  QTest::keyClick(Line(), Qt::Key_Escape);
  EXPECT_EQ(Edit->Text(), "Stored");
  Other->SetFocus();
  EXPECT_EQ(Title->AsString(), "Stored");
}

TEST_F(TBoxFixture, TextSetWhileBrowsingFailsWhenLeftAndKeepsTheFocus) {
  Edit->SetText("CD-ROM"); // as a key shortcut does, without starting an edit
  EXPECT_EQ(Table->State(), dsBrowse);
  Other->SetFocus();
  EXPECT_EQ(Errors.Messages, QStringList{"Dataset not in edit or insert mode"});
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->Text(), "CD-ROM");
  QTest::keyClick(Line(), Qt::Key_Escape);
  EXPECT_EQ(Edit->Text(), "Stored");
}

TEST_F(TBoxFixture, ReadOnlyBoxRefusesTyping) {
  Edit->SetReadOnly(true);
  QTest::keyClicks(Line(), "xyz");
  QTest::keyClick(Line(), Qt::Key_Backspace);
  EXPECT_EQ(Edit->Text(), "Stored");
  EXPECT_EQ(Table->State(), dsBrowse);
}

// Fixed fault: a failure while the box showed the field or copied the user's
// text left its guard flag raised, and from then on typing was not marked as a
// change (the edit was dropped silently) or the box no longer showed the field.
TEST_F(TBoxFixture, AFailureInsideTheBoxLeavesNoGuardRaised) {
  struct TCase {
    const char *Name;
    std::function<void(TBoxFixture &)> FailOnce;
  };
  const TCase cases[] = {
      {"while showing the field",
       [](TBoxFixture &f) {
         QTest::keyClicks(f.Line(), "?");
         f.Edit->FailsLeft = 1;
         QTest::keyClick(f.Line(), Qt::Key_Escape); // shows the field again
       }},
      {"while copying typed text",
       [](TBoxFixture &f) {
         f.Edit->FailsLeft = 1;
         QTest::keyClicks(f.Line(), "?");
         QTest::keyClick(f.Line(), Qt::Key_Escape);
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Table->Cancel();
    Errors.Messages.clear();
    Edit->SetFocus();
    c.FailOnce(*this);
    EXPECT_EQ(Errors.Messages, QStringList{"the change hook failed"});
    EXPECT_EQ(Line()->text(), "Stored") << "the box shows the field";
    QTest::keyClick(Line(), Qt::Key_End);
    QTest::keyClicks(Line(), "!");
    Other->SetFocus();
    EXPECT_EQ(Title->AsString(), "Stored!") << "the typed text reached the field";
  }
}

// Fixed fault: the box counted UTF-16 units where the field counts
// characters, so a full title with characters outside the Basic Multilingual
// Plane showed cut, and the first Backspace wrote the cut text back.
TEST_F(TBoxFixture, SizeCountsCharactersAsTheFieldDoes) {
  const QString smile = QString::fromUtf8("\U0001F600"), note = QString::fromUtf8("\U0001D11E");
  const QString full = QString(60, 'T') + smile + note + smile + note; // 64 characters
  ASSERT_EQ(full.toUcs4().size(), 64);
  Data.Rows = {{full.toStdString()}};
  Table->Refresh();
  EXPECT_EQ(Line()->text(), full) << "shown whole";
  auto type = [&](const QString &text) {
    QTest::sendKeyEvent(QTest::Click, Line(), Qt::Key_unknown, text, Qt::NoModifier);
  };
  QTest::keyClick(Line(), Qt::Key_End);
  type("x");
  EXPECT_EQ(Line()->text(), full) << "a 65th character is refused";
  QTest::keyClick(Line(), Qt::Key_Backspace);
  EXPECT_EQ(Line()->text(), full.chopped(2)) << "Backspace removes one character";
  type(smile);
  type(smile);
  EXPECT_EQ(Line()->text(), full.chopped(2) + smile) << "the 64th fits, the 65th does not";
  Other->SetFocus();
  EXPECT_EQ(Title->AsString(), full.chopped(2) + smile);
  EXPECT_TRUE(Errors.Messages.isEmpty()) << Errors.Messages.join("; ").toStdString();
}

TEST(Navigator, HintsFollowTheButtonOrder) {
  TDBNavigator navigator(nullptr);
  const QStringList expected = {"First record",  "Prior record",  "Next record", "Last record",
                                "Insert record", "Delete record", "Edit record", "Post edit",
                                "Cancel edit",   "Refresh data"};
  EXPECT_EQ(navigator.Hints(), expected);
  // Without a data source every button is disabled.
  for (int b = 0; b < NavButtonCount; ++b)
    EXPECT_FALSE(navigator.ButtonEnabled(static_cast<TNavigateBtn>(b)));
}

TEST(Navigator, OnClickRunsAfterTheAction) {
  TMemoryTable data;
  data.Defs = {{"Title", ftString, 64, false}};
  data.Rows = {{std::string("a")}, {std::string("b")}, {std::string("c")}};
  TMemoryEngine engine(data);
  TTable table(nullptr);
  table.SetEngine(&engine);
  table.SetTableName("t.db");
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  TDBNavigator navigator(nullptr);
  navigator.SetDataSource(&source);
  table.Open();
  std::vector<int> seen; // the record number each OnClick found, and its button
  navigator.OnClick = [&](TObject *, TNavigateBtn b) { seen.push_back(b * 10 + table.RecNo()); };
  EXPECT_FALSE(navigator.ButtonEnabled(nbPrior));
  navigator.BtnClick(nbNext);
  navigator.BtnClick(nbLast);
  EXPECT_FALSE(navigator.ButtonEnabled(nbNext));
  EXPECT_TRUE(navigator.ButtonEnabled(nbFirst));
  navigator.BtnClick(nbNext); // disabled at the last record: no action, no OnClick
  navigator.BtnClick(nbInsert);
  EXPECT_TRUE(navigator.ButtonEnabled(nbPost));
  navigator.BtnClick(nbCancel);
  EXPECT_EQ(seen, (std::vector<int>{nbNext * 10 + 2, nbLast * 10 + 3, nbInsert * 10 + 0,
                                    nbCancel * 10 + 3}));
  table.Close();
  EXPECT_FALSE(navigator.ButtonEnabled(nbRefresh));
}

TEST(PopupMenu, OpensOnARightClickOverItsControls) {
  TForm form(nullptr);
  TPopupMenu *menu = new TPopupMenu(&form);
  TMenuItem *item = new TMenuItem(&form);
  item->SetCaption("&About...");
  menu->Items()->Add(item);
  int chosen = 0;
  item->OnClick = [&](TObject *) { ++chosen; };
  TPanel *panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 100, 40);
  TImage *image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(0, 50, 60, 40);
  form.Show();
  for (TControl *control : std::initializer_list<TControl *>{panel, image}) {
    control->SetPopupMenu(menu);
    QString shown;
    // The menu runs its own loop: pick the first entry from inside it.
    QTimer::singleShot(50, [&] {
      if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        shown = popup->actions().value(0) ? popup->actions()[0]->text() : "";
        popup->setActiveAction(popup->actions()[0]);
        QTest::keyClick(popup, Qt::Key_Return);
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            control->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(control, &event);
    EXPECT_EQ(shown, "&About...");
    EXPECT_EQ(menu->PopupComponent(), control);
  }
  EXPECT_EQ(chosen, 2);
}
