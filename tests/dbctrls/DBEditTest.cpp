// The data-aware edit box on a one-record in-memory table: writing its text
// back when it is left, Escape, read-only, guard flags after a failure inside
// the box, and the field's size counted in characters. Real keys through QTest.
#include "DBCtrls.h"
#include "DataSet.h"
#include "DataSource.h"
#include "ErrorLog.h"
#include "Fields.h"
#include "Form.h"
#include "Label.h"
#include "MemoryEngine.h"
#include "SysUtils.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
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

// A one-record table of one required text field, "Title", holding "Stored",
// with its field and a data source on it (not yet open).
void BindTitleTable(TMemoryTable &Data, TMemoryEngine &Engine, TTable *Table, TStringField *Title,
                    TDataSource *Source) {
  Data.Defs = {{"Title", ftString, 64, true}};
  Data.Rows = {{std::string("Stored")}};
  Table->SetEngine(&Engine);
  Table->SetTableName("tomeview.db");
  Title->SetFieldName("Title");
  Title->SetSize(64);
  Title->SetDataSet(Table);
  Source->SetDataSet(Table);
}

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
    BindTitleTable(Data, Engine, Table, Title, Source);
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

// ---------------------------------------------------------------------------
// A field box before editing starts: editable wherever the user could edit
// the field (a caret, Paste in its menu, "editable" to a screen reader), and
// a paste from the menu starts editing as typing does.

namespace {

// One text box of the kind asked for on a shown form over a one-record
// in-memory table, browsing.
struct TFieldBoxHost {
  TMemoryTable Data;
  TMemoryEngine Engine{Data};
  TForm Form{nullptr};
  TTable *Table = new TTable(&Form);
  TStringField *Title = new TStringField(&Form);
  TDataSource *Source = new TDataSource(&Form);
  TWinControl *Box = nullptr;
  TLabel *Label = new TLabel(&Form);

  explicit TFieldBoxHost(bool Memo) {
    BindTitleTable(Data, Engine, Table, Title, Source);
    auto bind = [&](auto *box) {
      box->SetDataSource(Source);
      box->SetDataField("Title");
      Box = box;
    };
    if (Memo)
      bind(new TDBMemo(&Form));
    else
      bind(new TDBEdit(&Form));
    Box->SetParent(&Form);
    Box->SetTop(20);
    Label->SetParent(&Form);
    Label->SetCaption("&Title:");
    Label->SetFocusControl(Box);
    Table->Open();
    Form.Show();
    QApplication::setActiveWindow(&Form);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
  }
  // The text box a screen reader focuses.
  QWidget *Body() const { return Box->focusProxy(); }
  bool BodyReadOnly() const {
    if (auto *line = qobject_cast<QLineEdit *>(Body())) return line->isReadOnly();
    return qobject_cast<QPlainTextEdit *>(Body())->isReadOnly();
  }
  // Paste in the body's own editing menu, or null when it offers none.
  QAction *PasteAction(QMenu *&Menu) const {
    if (auto *line = qobject_cast<QLineEdit *>(Body()))
      Menu = line->createStandardContextMenu();
    else
      Menu = qobject_cast<QPlainTextEdit *>(Body())->createStandardContextMenu();
    for (QAction *action : Menu->actions())
      if (action->text().startsWith("&Paste")) return action;
    return nullptr;
  }
  void SetReadOnly(bool Value) {
    if (auto *edit = dynamic_cast<TDBEdit *>(Box))
      edit->SetReadOnly(Value);
    else
      dynamic_cast<TDBMemo *>(Box)->SetReadOnly(Value);
  }
};

} // namespace

TEST(FieldBoxBeforeEditing, EditableWhereTheUserCouldEditTheField) {
  const struct {
    const char *Name;
    bool Memo, AutoEdit, ReadOnly, Editable;
  } rows[] = {
      {"edit of an editable dataset", false, true, false, true},
      {"memo of an editable dataset", true, true, false, true},
      {"read-only edit", false, true, true, false},
      {"read-only memo", true, true, true, false},
      {"edit without AutoEdit", false, false, false, false},
      {"memo without AutoEdit", true, false, false, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TFieldBoxHost host(row.Memo);
    host.Source->SetAutoEdit(row.AutoEdit);
    host.SetReadOnly(row.ReadOnly);
    ASSERT_EQ(host.Table->State(), dsBrowse);
    EXPECT_EQ(host.BodyReadOnly(), !row.Editable);
    QAccessibleInterface *body = QAccessible::queryAccessibleInterface(host.Body());
    ASSERT_NE(body, nullptr);
    // (Qt calls every line edit editable, and a read-only one read only too.)
    EXPECT_EQ(body->state().editable && !body->state().readOnly, row.Editable);
    EXPECT_EQ(body->state().readOnly, !row.Editable);
    QApplication::clipboard()->setText("Pasted");
    QMenu *menu = nullptr;
    QAction *paste = host.PasteAction(menu);
    EXPECT_EQ(paste && paste->isEnabled(), row.Editable) << "Paste offered";
    delete menu;
    EXPECT_EQ(host.Table->State(), dsBrowse) << "looking starts no editing";
  }
}

TEST(FieldBoxBeforeEditing, APasteStartsEditingAndReachesTheField) {
  const struct {
    const char *Name;
    bool Memo, FromMenu;
  } rows[] = {
      {"edit, Paste from its menu", false, true},
      {"memo, Paste from its menu", true, true},
      {"edit, Ctrl+V", false, false},
      {"memo, Ctrl+V", true, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TFieldBoxHost host(row.Memo);
    host.Box->SetFocus();
    QApplication::clipboard()->setText("Pasted");
    if (row.FromMenu) {
      QMenu *menu = nullptr;
      QAction *paste = host.PasteAction(menu);
      ASSERT_NE(paste, nullptr);
      paste->trigger();
      delete menu;
    } else {
      QTest::keyClick(host.Body(), Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(host.Table->State(), dsEdit);
    EXPECT_TRUE(host.Box->Text().contains("Pasted")) << host.Box->Text().toStdString();
    host.Table->Post();
    EXPECT_TRUE(host.Title->AsString().contains("Pasted")) << host.Title->AsString().toStdString();
  }
}

TEST(FieldBoxLabel, TheLabelRelatesToTheTextBoxAScreenReaderFocuses) {
  for (bool memo : {false, true}) {
    SCOPED_TRACE(memo ? "memo" : "edit");
    TFieldBoxHost host(memo);
    QAccessibleInterface *body = QAccessible::queryAccessibleInterface(host.Body());
    QAccessibleInterface *label =
        QAccessible::queryAccessibleInterface(static_cast<QWidget *>(host.Label));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(body->text(QAccessible::Name), "Title:");
    auto has = [](const auto &relations, QAccessibleInterface *iface) {
      return std::any_of(relations.begin(), relations.end(),
                         [iface](const auto &r) { return r.first == iface; });
    };
    EXPECT_TRUE(has(body->relations(QAccessible::Label), label)) << "labelled by";
    EXPECT_TRUE(has(label->relations(QAccessible::Labelled), body)) << "label for";
    // Qt's own interface of the text box stays underneath: its text reads.
    ASSERT_NE(body->textInterface(), nullptr);
    EXPECT_EQ(body->textInterface()->text(0, body->textInterface()->characterCount()), "Stored");
  }
}
