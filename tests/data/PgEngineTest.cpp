// The PostgreSQL engine against a real server started for the test: every
// field type stored and read back, editors who change or delete the same
// record, a server killed during a post, a read-only role, the server's checks,
// notifications of changes by others, and locations shown without passwords.
#include "PgEngine.h"
#include "DataSet.h"
#include "DbError.h"
#include "Fields.h"
#include "PgCluster.h"
#include "ReviewRecord.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <thread>

using namespace lp;

namespace {

String MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.Message();
  }
  return "(no error)";
}

// Each test gets a database of its own with an empty review table.
class PgTable : public ::testing::Test {
protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    FDatabase = std::string("t_") + info->name();
    for (char &c : FDatabase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    PgServer->Sql("DROP DATABASE IF EXISTS " + FDatabase + "; CREATE DATABASE " + FDatabase + ";");
    PgCreateTable(Uri(), "tomeview", ReviewFieldDefs());
  }

  std::string Uri(const std::string &user = "postgres") const {
    return PgServer->Uri(FDatabase, user);
  }

  std::unique_ptr<TTable> Table(bool readOnly = false, const std::string &user = "postgres") {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetEngine(&lp::PgEngine());
    t->SetDatabaseName(String::fromStdString(Uri(user)));
    t->SetTableName("tomeview.db");
    t->SetReadOnly(readOnly);
    return t;
  }

  // Posts a review with this ISBN and title through a table of its own.
  void AddReview(const char *isbn, const char *title) {
    auto t = Table();
    t->Open();
    t->Append();
    t->FieldByName("ISBN")->SetAsString(isbn);
    t->FieldByName("Title")->SetAsString(title);
    t->Post();
  }

  std::string FDatabase;
};

TEST_F(PgTable, EveryFieldTypeComesBackAsStored) {
  QByteArray cover("BM\0\1\2\xff\xfe picture bytes", 22);
  {
    auto t = Table();
    t->Open();
    t->Append();
    t->FieldByName("Level")->SetAsInteger(-32768);
    t->FieldByName("OverallAssessment")->SetAsInteger(5);
    t->FieldByName("ISBN")->SetAsString("0-13-110362-8");
    t->FieldByName("Title")->SetAsString(QString::fromUtf8("Größe ½ – 64 chars ") +
                                         QString(45, 'x'));
    t->FieldByName("Author")->SetAsString(QString::fromUtf8("Zoë O'Brien; DROP TABLE tomeview"));
    t->FieldByName("Price")->SetAsFloat(0.1 + 0.2);
    t->FieldByName("Comments")->SetAsString(QString::fromUtf8("line one\nline two \"quoted\" ✓"));
    static_cast<TGraphicField *>(t->FieldByName("Cover"))->SetAsBytes(cover);
    t->Post();
  }
  auto t = Table(true);
  t->Open();
  ASSERT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->FieldByName("Level")->AsInteger(), -32768);
  EXPECT_EQ(t->FieldByName("OverallAssessment")->AsInteger(), 5);
  EXPECT_TRUE(t->FieldByName("TechnicalContentsQuality")->IsNull());
  EXPECT_EQ(t->FieldByName("ISBN")->AsString(), "0-13-110362-8");
  EXPECT_EQ(t->FieldByName("Title")->AsString(),
            QString::fromUtf8("Größe ½ – 64 chars ") + QString(45, 'x'));
  EXPECT_EQ(t->FieldByName("Author")->AsString(),
            QString::fromUtf8("Zoë O'Brien; DROP TABLE tomeview"));
  EXPECT_EQ(t->FieldByName("Price")->AsFloat(), 0.1 + 0.2); // bit for bit
  EXPECT_TRUE(t->FieldByName("Publisher")->IsNull());
  EXPECT_EQ(t->FieldByName("Comments")->AsString(),
            QString::fromUtf8("line one\nline two \"quoted\" ✓"));
  EXPECT_EQ(static_cast<TGraphicField *>(t->FieldByName("Cover"))->AsBytes(), cover);
  EXPECT_EQ(t->RecNo(), 1);
}

TEST_F(PgTable, OrderAndCountFollowInsertionAcrossLoads) {
  PgServer->Sql("INSERT INTO tomeview (\"ISBN\", \"Title\") SELECT i::text, 'T' || i "
                "FROM generate_series(1, 3000) i;",
                FDatabase);
  auto t = Table(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 3000);
  t->Last();
  EXPECT_EQ(t->FieldByName("ISBN")->AsString(), "3000");
  EXPECT_EQ(t->RecNo(), 3000);
  t->MoveBy(-1500);
  EXPECT_EQ(t->FieldByName("ISBN")->AsString(), "1500");
}

// The second editor to post is refused and keeps what it typed; the first
// editor's version is what the table holds. The other editor is another
// process, as another user's program would be.
TEST_F(PgTable, SecondEditorOfARecordIsRefusedAndKeepsItsTyping) {
  AddReview("1", "Original");
  auto mine = Table();
  mine->Open();
  mine->Edit();
  mine->FieldByName("Title")->SetAsString("Mine");

  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int status = 1;
    try {
      auto theirs = Table();
      theirs->Open();
      theirs->Edit();
      theirs->FieldByName("Title")->SetAsString("Theirs");
      theirs->Post();
      status = 0;
    } catch (...) {
    }
    ::_exit(status); // no destructor may touch the parent's connection
  }
  int status = -1;
  ::waitpid(other, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(MessageOf([&] { mine->Post(); }).contains("another user changed it"));
  EXPECT_EQ(mine->State(), dsEdit);
  EXPECT_EQ(mine->FieldByName("Title")->AsString(), "Mine");

  mine->Cancel();
  mine->Refresh();
  EXPECT_EQ(mine->FieldByName("Title")->AsString(), "Theirs");
  // Now based on the current version, the edit goes through.
  mine->Edit();
  mine->FieldByName("Title")->SetAsString("Mine after all");
  mine->Post();
  auto check = Table(true);
  check->Open();
  EXPECT_EQ(check->FieldByName("Title")->AsString(), "Mine after all");
}

TEST_F(PgTable, RecordDeletedByAnotherUserGivesAClearMessage) {
  AddReview("1", "First");
  AddReview("2", "Second");
  auto mine = Table();
  mine->Open();
  mine->Edit();
  mine->FieldByName("Title")->SetAsString("Edited");
  PgServer->Sql("DELETE FROM tomeview WHERE \"ISBN\" IN ('1', '2');", FDatabase);

  EXPECT_TRUE(MessageOf([&] { mine->Post(); }).contains("another user deleted it"));
  EXPECT_EQ(mine->FieldByName("Title")->AsString(), "Edited");
  mine->Cancel();
  // Moving onto a record that is gone says so instead of failing obscurely.
  EXPECT_TRUE(MessageOf([&] { mine->Next(); }).contains("another user deleted this record"));
  mine->Refresh();
  EXPECT_EQ(mine->RecordCount(), 0);
  EXPECT_TRUE(mine->IsEmpty());
}

TEST_F(PgTable, ServerKilledDuringAPostLosesNothingAndTheNextPostReconnects) {
  AddReview("1", "Before");
  auto mine = Table();
  mine->Open();
  mine->Edit();
  mine->FieldByName("Title")->SetAsString("Typed during the crash");

  // Another session holds the record, so the post waits inside the server
  // until the server dies.
  PGconn *holder = PQconnectdb(Uri().c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
  PQclear(PQexec(holder, "BEGIN; SELECT 1 FROM tomeview FOR UPDATE;"));
  String failure;
  std::thread post([&] { failure = MessageOf([&] { mine->Post(); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PgServer->Kill();
  post.join();
  PQfinish(holder);

  EXPECT_TRUE(failure.contains("connection to the database server was lost"))
      << failure.toStdString();
  EXPECT_EQ(mine->State(), dsEdit);
  EXPECT_EQ(mine->FieldByName("Title")->AsString(), "Typed during the crash");
  // While the server is down, the next try says so and keeps the edit.
  EXPECT_TRUE(MessageOf([&] { mine->Post(); }).contains("cannot connect"));
  EXPECT_EQ(mine->State(), dsEdit);

  PgServer->Start();
  {
    auto check = Table(true);
    check->Open();
    EXPECT_EQ(check->FieldByName("Title")->AsString(), "Before"); // nothing half-written
  }
  mine->Post();
  auto check = Table(true);
  check->Open();
  EXPECT_EQ(check->FieldByName("Title")->AsString(), "Typed during the crash");
}

TEST_F(PgTable, ReadOnlyRoleBrowsesAndIsRefusedAsAnEditor) {
  AddReview("1", "Readable");
  PgServer->Sql("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN;", FDatabase);
  PgServer->Sql("GRANT SELECT ON tomeview TO reader;", FDatabase);

  auto editor = Table(false, "reader");
  EXPECT_TRUE(MessageOf([&] { editor->Open(); }).contains("may only read"));
  EXPECT_FALSE(editor->Active());

  auto browser = Table(true, "reader");
  browser->Open();
  EXPECT_EQ(browser->FieldByName("Title")->AsString(), "Readable");
  EXPECT_FALSE(browser->CanModify());
}

// The roles the README sets up: an editor who may insert, update and delete
// (nothing more: the identity column needs no rights of its own) posts,
// changes and deletes reviews.
TEST_F(PgTable, TheDocumentedEditorRoleCanDoAnEditorsWork) {
  PgServer->Sql("DROP ROLE IF EXISTS ada; DROP ROLE IF EXISTS editors; CREATE ROLE editors; "
                "CREATE ROLE ada LOGIN IN ROLE editors;",
                FDatabase);
  PgServer->Sql("GRANT SELECT, INSERT, UPDATE, DELETE ON tomeview TO editors;", FDatabase);
  auto t = Table(false, "ada");
  t->Open();
  t->Append();
  t->FieldByName("ISBN")->SetAsString("1");
  t->FieldByName("Title")->SetAsString("By Ada");
  t->Post();
  t->Edit();
  t->FieldByName("Title")->SetAsString("By Ada, revised");
  t->Post();
  EXPECT_EQ(t->RecordCount(), 1);
  t->Delete();
  EXPECT_TRUE(t->IsEmpty());
}

// What the field layer refuses, the server refuses too, whoever writes.
TEST_F(PgTable, ServerChecksMatchTheRecordModel) {
  struct TCase {
    const char *Name;
    const char *Values;
  };
  const TCase refused[] = {
      {"empty ISBN", "('', 'T', NULL, NULL, NULL)"},
      {"no title", "('1', NULL, NULL, NULL, NULL)"},
      {"ISBN over 16", "('12345678901234567', 'T', NULL, NULL, NULL)"},
      {"infinite price", "('1', 'T', 'Infinity', NULL, NULL)"},
      {"NaN price", "('1', 'T', 'NaN', NULL, NULL)"},
      {"empty memo", "('1', 'T', NULL, '', NULL)"},
      {"empty picture", "('1', 'T', NULL, NULL, ''::bytea)"},
  };
  for (const TCase &c : refused)
    EXPECT_ANY_THROW(PgServer->Sql(std::string("INSERT INTO tomeview (\"ISBN\", \"Title\", "
                                               "\"Price\", \"Comments\", \"Cover\") VALUES ") +
                                       c.Values + ";",
                                   FDatabase))
        << c.Name;
  EXPECT_NO_THROW(PgServer->Sql("INSERT INTO tomeview (\"ISBN\", \"Title\", \"Price\") "
                                "VALUES ('1', 'T', 1e308);",
                                FDatabase));
}

TEST_F(PgTable, CursorHearsOfChangesByOthersOnly) {
  auto watcher = Table(true);
  watcher->Open();
  auto *cursor = dynamic_cast<TPgCursor *>(watcher->Handle());
  ASSERT_NE(cursor, nullptr);
  cursor->TakeChanges();

  auto editor = Table();
  editor->Open();
  auto *own = dynamic_cast<TPgCursor *>(editor->Handle());
  editor->Append();
  editor->FieldByName("ISBN")->SetAsString("1");
  editor->FieldByName("Title")->SetAsString("New");
  editor->Post();

  pollfd wait{cursor->ChangeSocket(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 10000), 1);
  EXPECT_TRUE(cursor->TakeChanges());
  EXPECT_FALSE(cursor->TakeChanges()); // taken
  watcher->Refresh();
  EXPECT_EQ(watcher->RecordCount(), 1);
  // The editor's own post is no news to it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(own->TakeChanges());
}

// The chosen fields of every record in one streamed query, each under the
// index the cursor moves to: a record another user deleted since the cursor's
// last refresh is passed over and one they added is left out, a walk stopped
// early leaves the connection ready, and the cursor stays where it was.
TEST_F(PgTable, ScanFieldsReadsEveryRecordUnderTheCursorsIndexes) {
  PgServer->Sql("INSERT INTO tomeview (\"ISBN\", \"Title\", \"Level\") "
                "SELECT i::text, 'T' || i, i % 3 FROM generate_series(1, 3000) i;",
                FDatabase);
  auto t = Table(true);
  t->Open();
  t->Last(); // the cursor's order loaded whole, as it is now
  t->First();
  t->MoveBy(10);
  TDbCursor *cursor = t->Handle();
  const auto number = [&](const char *name) {
    const auto &defs = cursor->FieldDefs();
    return static_cast<int>(
        std::find_if(defs.begin(), defs.end(), [&](const TFieldDef &d) { return d.Name == name; }) -
        defs.begin());
  };
  PgServer->Sql("DELETE FROM tomeview WHERE \"ISBN\" = '2000';"
                "INSERT INTO tomeview (\"ISBN\", \"Title\") VALUES ('3001', 'Late');",
                FDatabase);

  std::vector<std::int64_t> indexes;
  cursor->ScanFields(
      {number("Title"), number("Level")}, [&](std::int64_t index, const TRecordValues &values) {
        indexes.push_back(index);
        EXPECT_EQ(std::get<std::string>(values.at(0)), "T" + std::to_string(index + 1));
        EXPECT_EQ(std::get<std::int64_t>(values.at(1)), (index + 1) % 3);
        return true;
      });
  ASSERT_EQ(indexes.size(), 2999u);
  EXPECT_EQ(indexes.front(), 0);
  EXPECT_EQ(indexes[1998], 1998);
  EXPECT_EQ(indexes[1999], 2000) << "the deleted record's index is passed over";
  EXPECT_EQ(indexes.back(), 2999) << "the record added meanwhile is left out";

  int seen = 0;
  cursor->ScanFields({number("ISBN")},
                     [&](std::int64_t, const TRecordValues &) { return ++seen < 5; });
  EXPECT_EQ(seen, 5);
  t->UpdateCursorPos();
  EXPECT_EQ(cursor->Index(), 10);
  EXPECT_EQ(t->FieldByName("Title")->AsString(), "T11");
  t->Next();
  EXPECT_EQ(t->FieldByName("Title")->AsString(), "T12") << "the connection still answers";
  t->Refresh();
  EXPECT_EQ(t->RecordCount(), 3000);
  EXPECT_THROW(cursor->ScanFields({99}, [](std::int64_t, const TRecordValues &) { return true; }),
               EDBEngineError);
}

// Whether the server holds the review table.
bool ServerHasTable(const std::string &uri) {
  PGconn *conn = PQconnectdb(uri.c_str());
  PGresult *r = PQexec(conn, "SELECT to_regclass('tomeview') IS NOT NULL");
  const bool has = PQntuples(r) == 1 && std::string(PQgetvalue(r, 0, 0)) == "t";
  PQclear(r);
  PQfinish(conn);
  return has;
}

TEST_F(PgTable, ToolCopiesACollectionBothWaysFieldForField) {
  PgServer->Sql("DROP TABLE tomeview;", FDatabase);
  QTemporaryDir first, second;
  const QString uri = QString::fromStdString(Uri());
  ASSERT_EQ(Tomeview({"sample", first.path()}).ExitCode, 0);
  TRun up = Tomeview({"copy", first.path(), uri});
  ASSERT_EQ(up.ExitCode, 0) << up.Err.toStdString();
  EXPECT_EQ(up.Out, "copied 14 reviews\n");
  TRun down = Tomeview({"copy", uri, second.path()});
  ASSERT_EQ(down.ExitCode, 0) << down.Err.toStdString();

  // Every field, covers as base64, in order.
  const QByteArray original = Tomeview({"export", first.path(), "--format", "json"}).Out;
  EXPECT_GT(original.size(), 14 * 1000);
  EXPECT_EQ(Tomeview({"export", uri, "--format", "json"}).Out, original);
  EXPECT_EQ(Tomeview({"export", second.path(), "--format", "json"}).Out, original);

  // A target that exists is never overwritten.
  TRun again = Tomeview({"copy", first.path(), uri});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_TRUE(again.Err.contains("already exists")) << again.Err.toStdString();
}

// The table tool finds, lists and checks a server's table as it does the
// same table copied into a file.
TEST_F(PgTable, ToolFindsListsAndChecksAsOnAFile) {
  AddReview("0-306-40615-2", "Émile's Kitchen");
  AddReview("978-0306-40615-7", "Plain Cooking");
  AddReview("0-306-40615-3", "Gardening");
  PgServer->Sql("UPDATE tomeview SET \"Publisher\" = 'EMILE PRESS', \"OverallAssessment\" = 3 "
                "WHERE \"Title\" = 'Gardening';",
                FDatabase);
  const QString uri = QString::fromStdString(Uri());
  QTemporaryDir file;
  ASSERT_EQ(Tomeview({"copy", uri, file.path()}).ExitCode, 0);
  const struct {
    const char *Name;
    QStringList Args; // after the command's location
    const char *Head; // how the server's answer begins
  } rows[] = {
      {"find", {"emile"}, "1\t0-306-40615-2\tÉmile's Kitchen\t\n3\t"},
      {"find", {"nothing holds this"}, ""},
      {"list", {"--sort", "-Title", "--format", "json"}, "["},
      {"list", {"--min-rating", "3"}, "3\t0-306-40615-3\tGardening\t"},
      {"check", {}, "record 3: the check digit of the ISBN \"0-306-40615-3\" is wrong\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name + (" " + row.Args.join(' ')).toStdString());
    const TRun server = Tomeview(QStringList{row.Name, uri} + row.Args);
    const TRun copy = Tomeview(QStringList{row.Name, file.path()} + row.Args);
    ASSERT_EQ(server.ExitCode, 0) << server.Err.toStdString();
    EXPECT_TRUE(server.Out.startsWith(row.Head)) << server.Out.toStdString();
    EXPECT_EQ(server.Out, copy.Out);
  }
}

TEST_F(PgTable, ToolCopyIsAllOrNothingAndHidesPasswords) {
  PgServer->Sql("DROP TABLE tomeview;", FDatabase);
  // A table file made by another program, without the checks: its second
  // record's title is longer than the record allows.
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/tomeview.db";
  ASSERT_EQ(std::system(("sqlite3 " + file +
                         " \"CREATE TABLE tomeview (RecId INTEGER PRIMARY KEY, ISBN VARCHAR(16) "
                         "NOT NULL, Title VARCHAR(64) NOT NULL); INSERT INTO tomeview VALUES "
                         "(1, '1', 'Fine'), (2, '2', printf('%.70c', 'x'));\"")
                            .c_str()),
            0);
  const std::string uri = Uri() + "&password=Sw0rdfish";
  TRun r = Tomeview({"copy", dir.path(), QString::fromStdString(uri)});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.Err.contains("record 2")) << r.Err.toStdString();
  EXPECT_FALSE(r.Err.contains("Sw0rdfish")) << r.Err.toStdString();
  EXPECT_FALSE(ServerHasTable(Uri()));

  TRun generated = Tomeview({"sample", QString::fromStdString(uri), "--count", "2500"});
  ASSERT_EQ(generated.ExitCode, 0) << generated.Err.toStdString();
  auto t = Table(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 2500);
}

TEST(PgLocation, PasswordsNeverShow) {
  struct TCase {
    const char *Location, *Shown;
  };
  const TCase cases[] = {
      {"postgresql://ed:s3cret@db.example.org/reviews",
       "postgresql://ed:****@db.example.org/reviews"},
      {"postgres://ed:p%40ss@db/reviews?sslmode=require",
       "postgres://ed:****@db/reviews?sslmode=require"},
      {"postgresql://db/reviews?user=ed&password=s3cret&sslmode=verify-full",
       "postgresql://db/reviews?user=ed&password=****&sslmode=verify-full"},
      {"postgresql://ed@db/reviews", "postgresql://ed@db/reviews"},
      {"postgresql:///reviews?service=team", "postgresql:///reviews?service=team"},
      {"postgresql://db/reviews?oldpassword=x", "postgresql://db/reviews?oldpassword=x"},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(MaskedLocation(c.Location), c.Shown) << c.Location;
    std::string argument = c.Location;
    HidePasswordInArgument(argument.data());
    EXPECT_EQ(argument.size(), std::string(c.Location).size());
    EXPECT_EQ(MaskedLocation(argument), c.Shown) << c.Location;
    EXPECT_EQ(argument.find("s3cret"), std::string::npos) << argument;
  }
}

TEST(PgLocation, ServerLocationsAreToldFromDirectories) {
  EXPECT_TRUE(IsServerLocation("postgresql://db/reviews"));
  EXPECT_TRUE(IsServerLocation("postgres:///reviews?service=team"));
  EXPECT_FALSE(IsServerLocation("/home/ed/reviews/"));
  EXPECT_FALSE(IsServerLocation("postgresql"));
}

TEST(PgLocation, ConnectionFailureNamesTheMaskedLocation) {
  auto t = std::make_unique<TTable>(nullptr);
  t->SetEngine(&lp::PgEngine());
  t->SetDatabaseName("postgresql://ed:s3cret@/nodb?host=/nonexistent-dir&connect_timeout=2");
  t->SetTableName("tomeview.db");
  const String message = MessageOf([&] { t->Open(); });
  EXPECT_TRUE(message.contains("cannot connect")) << message.toStdString();
  EXPECT_TRUE(message.contains("ed:****@")) << message.toStdString();
  EXPECT_FALSE(message.contains("s3cret")) << message.toStdString();
}

} // namespace
