// The data-aware edit box on a one-record in-memory table: writing its text
// back when it is left, Escape, read-only, guard flags after a failure inside
// the box, and the field's size counted in characters. Real keys through QTest.
#include "DBCtrls.h"
#include "DataSet.h"
#include "DataSource.h"
#include "ErrorLog.h"
#include "Fields.h"
#include "Form.h"
#include "MemoryEngine.h"
#include "SysUtils.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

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

// A text wider than the box is read from its start: when a record is shown
// and when the box is left (the view stayed at the text's end before).
TEST_F(TBoxFixture, AWideTextShowsItsStart) {
  const std::string wide(60, 'W');
  Table->Close();
  Data.Rows.push_back({wide + "-end"});
  Data.PhysicalNumbers.clear();
  Table->Open();
  Edit->SetWidth(60);
  Other->SetFocus();
  const struct {
    const char *Name;
    std::function<void()> Step;
  } steps[] = {
      {"shown by a move to the record", [&] { Table->Next(); }},
      {"shown again from the first record", [&] { Table->Prior(), Table->Next(); }},
      {"left after the cursor went to the end",
       [&] {
         Edit->SetFocus();
         Line()->end(false);
         Other->SetFocus();
       }},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.Name);
    step.Step();
    ASSERT_EQ(Line()->text().toStdString(), wide + "-end");
    EXPECT_EQ(Line()->cursorPosition(), 0);
  }
}
