// The review window on a shared collection: a real database server started for
// the test, several windows (and other programs) on one table, the location
// chosen by option, environment or settings file, and passwords never shown.
#include "Books.h"

#include "BoxCloser.h"
#include "DBCtrls.h"
#include "DataSet.h"
#include "DatabaseOption.h"
#include "ErrorLog.h"
#include "Fields.h"
#include "InputQueryAnswer.h"
#include "Panel.h"
#include "PgCluster.h"
#include "PgEngine.h"
#include "ReviewRecord.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>

using namespace lp;

namespace {

// Each test gets a fresh PostgreSQL database with an empty review table, opens real book windows
// on it and changes the same table from outside, then checks what the windows show. SetUp
// publishes the database's location in the environment before Window creates a form, and the form
// finds its table from there. Windows run in the test's own event loop, so news from the server
// reaches them while a test waits. The last test needs no server: it checks how option,
// environment and settings file rank, and restores the process-wide state it changes.
struct TFormDeleter {
  // The startup that Window installed is withdrawn along with the form, so it does not carry over
  // into a later test.
  void operator()(TBookForm *form) const {
    SetProcessStartupForTesting(nullptr);
    delete form;
  }
};
using TFormPtr = std::unique_ptr<TBookForm, TFormDeleter>;

// A database of the test's own with an empty review table; the location is
// given to windows through the environment, as a user's desktop would.
class SharedCollection : public ::testing::Test {
protected:
  // The database is named after the running test, for example w_captionfollowsotherusersposts and
  // so on, so tests do not share rows. It is dropped here rather than in TearDown, which also
  // clears what an interrupted run left behind.
  void SetUp() override {
    FDatabase = std::string("w_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // PostgreSQL folds unquoted names in SQL to lower case but takes the name in a connection URI
    // as it stands, so both must already be lower case. The cast is needed because tolower is
    // undefined for negative char values.
    for (char &c : FDatabase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    PgServer->Sql("DROP DATABASE IF EXISTS " + FDatabase + "; CREATE DATABASE " + FDatabase + ";");
    PgCreateTable(Uri(), "tomeview", ReviewFieldDefs());
    qputenv(kDatabaseVariable, QByteArray::fromStdString(Uri()));
  }
  void TearDown() override { qunsetenv(kDatabaseVariable); }

  std::string Uri(const std::string &user = "postgres") const {
    return PgServer->Uri(FDatabase, user);
  }

  // The startup must be in place before the constructor runs, and CompleteCreation comes before
  // Show. An empty mode code gives a browser, the editor's code an editor. Errors while opening go
  // to the error log, so a test that expects or rules them out creates its TErrorLog first.
  TFormPtr Window(bool editor) {
    TBookStartup startup{editor ? QString::fromUtf8(EditorModeCode()) : QString(),
                         FProgramDir.path() + "/bookreviews"};
    SetProcessStartupForTesting(&startup);
    TFormPtr form(new TBookForm(nullptr));
    form->CompleteCreation();
    form->Show();
    return form;
  }

  // Another user's program posts a review.
  void PostElsewhere(const char *isbn, const char *title) {
    TTable t(nullptr);
    t.SetDatabaseName(QString::fromStdString(Uri()));
    // This reaches the table that SetUp created as "tomeview"; the extension makes no difference
    // to which table is meant.
    t.SetTableName("tomeview.db");
    t.Open();
    t.Append();
    t.FieldByName("ISBN")->SetAsString(isbn);
    t.FieldByName("Title")->SetAsString(title);
    t.Post();
  }

  // Brings the window to the front, as a user's click would, to type into it.
  static void Activate(TBookForm *form) {
    // Key clicks and focus changes need an active window. A failed ASSERT leaves just this helper,
    // not the calling test.
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  }

  // A click on a navigator button: a failure goes to the error box.
  static void Click(TBookForm *form, TNavigateBtn button) {
    const TRect r = form->DBNavigator->ButtonRect(button);
    QTest::mouseClick(form->DBNavigator, Qt::LeftButton, {},
                      QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }

  static bool WaitForCaption(TBookForm *form, const QString &head) {
    // Waiting runs the event loop, which lets the window handle news from the server; after ten
    // seconds the result is false. Callers include the closing parenthesis in the head, so "(1/2)"
    // cannot match "(1/20)".
    return QTest::qWaitFor([&] { return form->Panel1->Caption().startsWith(head); }, 10000);
  }

  std::string FDatabase;
  QTemporaryDir FProgramDir;
};

TEST_F(SharedCollection, CaptionFollowsOtherUsersPostsByItself) {
  PostElsewhere("1", "First");
  // Declared before the windows, the log outlives them and also catches what they report while
  // closing.
  TErrorLog errors;
  TFormPtr browser = Window(false);
  ASSERT_TRUE(browser->Table1->Active()) << errors.Messages.join("; ").toStdString();
  EXPECT_TRUE(browser->Panel1->Caption().startsWith("(1/1)"));
  // The caption names the location in its masked form, so a password in the URI would not appear
  // there.
  EXPECT_TRUE(browser->Panel1->Caption().contains(QString::fromStdString(MaskedLocation(Uri()))));

  PostElsewhere("2", "Second");
  EXPECT_TRUE(WaitForCaption(browser.get(), "(1/2)")) << browser->Panel1->Caption().toStdString();
  EXPECT_EQ(browser->EditTitle->Text(), "First"); // the current review stays current

  // An editor in the middle of typing is not disturbed; the news waits.
  TFormPtr editor = Window(true);
  Activate(editor.get());
  editor->Table1->Edit();
  editor->EditTitle->SetFocus();
  // The keys go to the line edit inside the control, as real typing does, and are added after the
  // "First" already there.
  QTest::keyClicks(editor->EditTitle->findChild<QLineEdit *>(), " (typing)");
  PostElsewhere("3", "Third");
  EXPECT_TRUE(WaitForCaption(browser.get(), "(1/3)"));
  // That something does not happen cannot be waited for. The browser has shown the third review by
  // now, so the editor, in the same event loop, gets a further 300 ms in which it could wrongly
  // reload.
  QTest::qWait(300);
  EXPECT_EQ(editor->Table1->State(), dsEdit);
  EXPECT_EQ(editor->EditTitle->Text(), "First (typing)");
  // Leaving the edit state lets the postponed news in: the count goes to 3 without a refresh from
  // the test.
  editor->Table1->Cancel();
  EXPECT_TRUE(WaitForCaption(editor.get(), "(1/3)")) << editor->Panel1->Caption().toStdString();
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

TEST_F(SharedCollection, TheSecondEditorIsToldAndKeepsWhatItTyped) {
  PostElsewhere("1", "Original");
  TErrorLog errors;
  TFormPtr first = Window(true), second = Window(true);
  // Both windows enter the edit state on "Original" before either posts, so the second one's post
  // is based on a row that has changed meanwhile.
  for (TBookForm *form : {first.get(), second.get()}) {
    Activate(form);
    form->Table1->Edit();
    form->EditTitle->SetFocus();
    QLineEdit *line = form->EditTitle->findChild<QLineEdit *>();
    line->clear();
    QTest::keyClicks(line, form == first.get() ? "First's title" : "Second's title");
  }
  Click(first.get(), nbPost);
  ASSERT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  Click(second.get(), nbPost);
  ASSERT_EQ(errors.Messages.size(), 1);
  EXPECT_TRUE(errors.Messages[0].contains("another user changed it"))
      << errors.Messages[0].toStdString();
  EXPECT_EQ(second->Table1->State(), dsEdit);
  EXPECT_EQ(second->EditTitle->Text(), "Second's title");
  // Cancel gives up the typed title first; the refresh then reads the row as the first editor left
  // it, which proves the refused post wrote nothing.
  Click(second.get(), nbCancel);
  Click(second.get(), nbRefresh);
  EXPECT_EQ(second->EditTitle->Text(), "First's title");
}

TEST_F(SharedCollection, AReadOnlyRoleBrowsesButCannotStartTheEditor) {
  PostElsewhere("1", "Readable");
  // Roles belong to the whole server and survive the database, hence the drop. It can succeed
  // because SetUp has already dropped this test's old database: PostgreSQL refuses to drop a role
  // that still holds privileges somewhere.
  PgServer->Sql("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN;", FDatabase);
  PgServer->Sql("GRANT SELECT ON tomeview TO reader;", FDatabase);
  // Replaces the location set by SetUp, so windows opened from here on connect as the reader.
  qputenv(kDatabaseVariable, QByteArray::fromStdString(Uri("reader")));
  {
    // The inner block ends the editor and its log before the browser starts, so the second log
    // holds the browser's messages alone.
    TErrorLog errors;
    TFormPtr editor = Window(true);
    ASSERT_EQ(errors.Messages.size(), 1);
    EXPECT_TRUE(errors.Messages[0].contains("may only read")) << errors.Messages[0].toStdString();
    EXPECT_FALSE(editor->Table1->Active());
  }
  TErrorLog errors;
  TFormPtr browser = Window(false);
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  EXPECT_EQ(browser->EditTitle->Text(), "Readable");
}

// Finding and the ISBN check on a shared table see what other users posted:
// news the window heard of by itself, and news that reached its connection
// but not yet its event loop when the key came.
TEST_F(SharedCollection, FindAndIsbnCheckSeeOtherUsersChanges) {
  PostElsewhere("1", "Alpha");
  PostElsewhere("0-306-40615-2", "Known Book");
  TErrorLog errors;
  TFormPtr editor = Window(true);
  Activate(editor.get());
  TInputQueryAnswer questions;
  TBoxCloser boxes;
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget *focus = editor->focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  };

  questions.Answer("known");
  // The search starts after the current review, "Alpha", and ignores case, so "known" stops at
  // review 2.
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(editor->Panel1->Caption().startsWith("(2/2)")) << "the index is built here";

  PostElsewhere("2", "Known Unknowns");
  ASSERT_TRUE(WaitForCaption(editor.get(), "(2/3)")) << editor->Panel1->Caption().toStdString();
  press(Qt::Key_F3);
  EXPECT_TRUE(editor->Panel1->Caption().startsWith("(3/3)")) << "another user's new review";

  auto *cursor = dynamic_cast<TPgCursor *>(editor->Table1->Handle());
  ASSERT_NE(cursor, nullptr);
  PgServer->Sql("UPDATE tomeview SET \"Title\" = 'Alpha, Known' WHERE \"ISBN\" = '1';", FDatabase);
  // Polling the socket waits until the news has arrived without running the event loop, so the
  // window has not handled it yet. Waiting with qWait would deliver it and leave this path
  // untested. F3 must then take in the news itself and wrap from review 3 to review 1.
  pollfd news{cursor->ChangeSocket(), POLLIN, 0};
  ASSERT_EQ(::poll(&news, 1, 10000), 1);
  press(Qt::Key_F3);
  EXPECT_TRUE(editor->Panel1->Caption().startsWith("(1/3)"))
      << "another user's new title: " << editor->Panel1->Caption().toStdString();

  Click(editor.get(), nbInsert);
  for (auto [edit, text] :
       {std::pair{editor->EditTitle, "Mine"}, std::pair{editor->EditISBN, "0306406152"}}) {
    edit->SetFocus();
    QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
  }
  // The answer is set before the click because the question box is modal: the click returns after
  // the box has been closed.
  boxes.Answer(QMessageBox::No);
  Click(editor.get(), nbPost);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text,
            "Review 2, \"Known Book\", already has the ISBN \"0-306-40615-2\".\n\n"
            "Post this review anyway? No goes back to it.");
  EXPECT_EQ(editor->Table1->State(), dsInsert);
  Click(editor.get(), nbCancel);
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

// The option beats the environment, which beats the settings file; a
// password typed on the command line is blanked out of the process's
// argument list at once.
TEST(DatabaseOption, PrecedenceAndHiddenPasswords) {
  // The settings file is looked for below this directory, which keeps the user's own settings out
  // of the test. The temporary QSettings writes its value when it is destroyed at the end of the
  // statement.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QSettings(DatabaseSettingsFile(), QSettings::IniFormat)
      .setValue(kDatabaseSetting, "/srv/from-settings");
  ResetDatabaseOptionForTesting();
  qunsetenv(kDatabaseVariable);
  EXPECT_EQ(DatabaseLocation(), "/srv/from-settings/");
  qputenv(kDatabaseVariable, "postgresql://db/from-environment");
  EXPECT_EQ(DatabaseLocation(), "postgresql://db/from-environment");

  struct TCase {
    const char *Name;
    std::vector<std::string> Args;
    const char *Location; // null: refused
    std::vector<std::string> Left;
  };
  const TCase cases[] = {
      {"separate value",
       {"bookreviews", "--database", "postgresql://ed:pw@db/r", "CODE"},
       "postgresql://ed:pw@db/r",
       {"bookreviews", "CODE"}},
      {"joined value",
       {"bookreviews", "CODE", "--database=/srv/reviews"},
       "/srv/reviews/",
       {"bookreviews", "CODE"}},
      {"no option",
       {"bookreviews", "CODE"},
       "postgresql://db/from-environment",
       {"bookreviews", "CODE"}},
      {"missing value", {"bookreviews", "--database"}, nullptr, {}},
      {"empty value", {"bookreviews", "--database="}, nullptr, {}},
      {"twice", {"bookreviews", "--database=a", "--database=b"}, nullptr, {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // An option taken by the previous case would otherwise still outrank the environment in "no
    // option".
    ResetDatabaseOptionForTesting();
    // The argument pointers lead into these copies, so text blanked in place can be seen here
    // afterwards.
    std::vector<std::string> storage = c.Args;
    std::vector<char *> argv;
    for (std::string &a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    String error;
    const bool taken = TakeDatabaseOption(argc, argv.data(), error);
    EXPECT_EQ(taken, c.Location != nullptr) << error.toStdString();
    if (!c.Location) continue;
    EXPECT_EQ(DatabaseLocation(), c.Location);
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + argc), c.Left);
    // Checks the removed arguments too: taking the option out of argv would not be enough, as
    // process listings read the original memory.
    for (const std::string &a : storage) EXPECT_EQ(a.find(":pw@"), std::string::npos) << a;
  }
  ResetDatabaseOptionForTesting();
  qunsetenv(kDatabaseVariable);
  qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
