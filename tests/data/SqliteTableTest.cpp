// The SQLite engine on real table files made by the table tool: locking,
// read-only sessions, crash safety, the schema's constraints and numbering.
#include "DataSet.h"
#include "DbError.h"
#include "Fields.h"
#include "SqliteStmt.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lp;

namespace {

// A table component on DIR/tomeview.db, not yet open.
std::unique_ptr<TTable> TableIn(const QString &dir, bool readOnly, bool exclusive = true) {
  auto t = std::make_unique<TTable>(nullptr);
  t->SetDatabaseName(dir);
  t->SetTableName("tomeview.db");
  t->SetExclusive(exclusive);
  t->SetReadOnly(readOnly);
  return t;
}

struct TTableDir {
  QTemporaryDir Dir;
  QString Path() const { return Dir.path() + "/tomeview.db"; }

  explicit TTableDir(const char *command = "sample") {
    TRun r = Tomeview({command, Dir.path()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  }

  // A table component on the file, not yet open.
  std::unique_ptr<TTable> Table(bool readOnly, bool exclusive = true) const {
    return TableIn(Dir.path() + "/", readOnly, exclusive);
  }
};

// Runs SQL on the file with a connection of its own (a foreign writer).
void RunSql(const QString &path, const char *sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

String MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.Message();
  }
  return "(no error)";
}

// Two opens of one table, each in editor or browser mode.
struct TOpenPair {
  const char *name;
  bool firstReadOnly, secondReadOnly;
};
const TOpenPair kOpenPairs[] = {{"editor, then editor", false, false},
                                {"editor, then browser", false, true},
                                {"browser, then editor", true, false},
                                {"browser, then browser", true, true}};

TEST(SqliteTable, SecondOpenOfTheTableIsRefused) {
  for (const TOpenPair &c : kOpenPairs) {
    TTableDir dir;
    auto first = dir.Table(c.firstReadOnly);
    first->Open();
    first->Next();
    QByteArray before = FileBytes(dir.Path());
    QStringList entries = DirEntries(dir.Dir.path());

    TRun second = RunProgram(TABLE_HELPER_PATH, {dir.Dir.path(), c.secondReadOnly ? "ro" : "rw"});
    EXPECT_EQ(second.ExitCode, 1) << c.name << ": " << second.Out.toStdString();
    EXPECT_TRUE(second.Err.contains("is in use by another program"))
        << c.name << ": " << second.Err.toStdString();
    auto sameProcess = dir.Table(c.secondReadOnly);
    EXPECT_TRUE(MessageOf([&] { sameProcess->Open(); }).contains("in use by another program"))
        << c.name;
    // A program that ignores flock and writes through SQLite is kept out too.
    sqlite3 *foreign = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(dir.Path().toUtf8().constData(), &foreign, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    EXPECT_NE(sqlite3_exec(foreign, "INSERT INTO tomeview (ISBN, Title) VALUES ('9', 'Foreign')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << c.name;
    sqlite3_close(foreign);
    EXPECT_EQ(FileBytes(dir.Path()), before) << c.name;
    EXPECT_EQ(DirEntries(dir.Dir.path()), entries) << c.name;

    first->Close();
    TRun third = RunProgram(TABLE_HELPER_PATH, {dir.Dir.path(), "ro"});
    EXPECT_EQ(third.ExitCode, 0) << c.name << ": closing releases the table; "
                                 << third.Err.toStdString();
  }
}

TEST(SqliteTable, ReadOnlySessionLeavesTheFileByteIdentical) {
  TTableDir dir;
  QByteArray before = FileBytes(dir.Path());
  QStringList entries = DirEntries(dir.Dir.path());
  {
    auto t = dir.Table(true);
    t->Open();
    int seen = 0;
    for (t->First(); !t->Eof(); t->Next()) {
      for (int i = 0; i < t->FieldCount(); ++i) t->Fields(i)->DisplayText();
      ++seen;
    }
    EXPECT_EQ(seen, t->RecordCount());
    t->Last();
    t->Prior();
    t->Refresh();
    EXPECT_EQ(MessageOf([&] { t->Edit(); }), "Cannot modify a read-only dataset");
    EXPECT_EQ(MessageOf([&] { t->Insert(); }), "Cannot modify a read-only dataset");
  }
  EXPECT_EQ(FileBytes(dir.Path()), before);
  EXPECT_EQ(DirEntries(dir.Dir.path()), entries);
}

// A forked writer that is killed and reaped when the test leaves its scope, also
// when an assertion ends the test early: no child outlives its test.
class TForkedWriter {
public:
  TForkedWriter() : FPid(fork()) {}
  ~TForkedWriter() { Kill(); }
  TForkedWriter(const TForkedWriter &) = delete;
  TForkedWriter &operator=(const TForkedWriter &) = delete;
  pid_t Pid() const { return FPid; }
  void Kill() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
  }

private:
  pid_t FPid;
};

TEST(SqliteTable, KilledWriterLosesNoPostedRecord) {
  TTableDir dir("create");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  TForkedWriter child;
  ASSERT_GE(child.Pid(), 0);
  if (child.Pid() == 0) {
    // The writer: posts three reviews, edits the first, leaves a new one unposted,
    // then waits to be killed.
    close(ready[0]);
    try {
      auto t = dir.Table(false);
      t->Open();
      for (const char *isbn : {"K-1", "K-2", "K-3"}) {
        t->Insert();
        t->FieldByName("ISBN")->SetAsString(isbn);
        t->FieldByName("Title")->SetAsString(QString("Posted ") + isbn);
        t->Post();
      }
      t->First();
      t->Edit();
      t->FieldByName("Title")->SetAsString("Edited");
      t->Insert(); // leaving the edited record posts it; the new one is never posted
      t->FieldByName("ISBN")->SetAsString("K-4");
      t->FieldByName("Title")->SetAsString("Never posted");
      (void)!write(ready[1], "r", 1);
    } catch (...) {
      (void)!write(ready[1], "e", 1);
    }
    for (;;) pause();
  }
  close(ready[1]);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  close(ready[0]);
  child.Kill();
  ASSERT_EQ(signal, 'r') << "the writer failed before it was killed";

  auto t = dir.Table(true);
  t->Open();
  QStringList titles;
  for (t->First(); !t->Eof(); t->Next()) titles << t->FieldByName("Title")->AsString();
  EXPECT_EQ(titles, QStringList({"Edited", "Posted K-2", "Posted K-3"}));
  t->Close();

  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  {
    TSqliteStmt check(db, "PRAGMA integrity_check");
    EXPECT_EQ(check.Step(), SQLITE_ROW);
    EXPECT_EQ(check.ColumnText(0), "ok");
  }
  sqlite3_close(db);
}

// A writer killed in the middle of a transaction leaves a hot journal. A
// read-only session may not roll it back: it is refused with a clear message and
// writes nothing; the next editing session recovers the table.
TEST(SqliteTable, WriterKilledMidTransactionIsRecoveredByTheNextEditor) {
  TTableDir dir("create");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  TForkedWriter child;
  ASSERT_GE(child.Pid(), 0);
  if (child.Pid() == 0) {
    close(ready[0]);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dir.Path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A tiny cache makes SQLite write pages into the file before the commit.
    sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN", nullptr, nullptr, nullptr);
    TSqliteStmt insert(db, "INSERT INTO tomeview (ISBN, Title, Comments) VALUES ('x', 't', ?1)");
    const std::string comments(2000, 'c');
    for (int i = 0; i < 200; ++i) {
      TSqliteStmt::TReset reset(insert);
      insert.BindText(1, comments);
      insert.Step();
    }
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);
  close(ready[0]);
  child.Kill();
  ASSERT_TRUE(QFile::exists(dir.Path() + "-journal"));

  QByteArray before = FileBytes(dir.Path());
  auto browser = dir.Table(true);
  EXPECT_TRUE(MessageOf([&] { browser->Open(); }).contains("open the table once for editing"));
  EXPECT_EQ(FileBytes(dir.Path()), before) << "the read-only session wrote nothing";

  auto editor = dir.Table(false);
  editor->Open();
  EXPECT_EQ(editor->RecordCount(), 0) << "the cut-off transaction is rolled back";
  editor->Close();
  auto again = dir.Table(true);
  again->Open();
  EXPECT_EQ(again->RecordCount(), 0);
}

// Another writer going straight to the file meets the same limits as the field
// layer. Every value is bound, as in the program.
TEST(SqliteTable, SchemaRefusesWhatTheFieldLayerRefuses) {
  struct TCase {
    const char *name, *column;
    TFieldValue value; // text is bound as text, whatever the column
    bool accepted;
  };
  auto text = [](std::string s) { return TFieldValue(std::move(s)); };
  auto integer = [](std::int64_t v) { return TFieldValue(v); };
  const TFieldValue null;
  auto real = [](double v) { return TFieldValue(v); };
  const double infinity = std::numeric_limits<double>::infinity();
  const TCase cases[] = {
      {"a plain valid record", "Author", text("A. Writer"), true},
      {"title of 64 characters", "Title", text(std::string(64, 't')), true},
      {"title of 65 characters", "Title", text(std::string(65, 't')), false},
      {"title of 64 non-ASCII characters", "Title", text([] {
         std::string s;
         for (int i = 0; i < 64; ++i) s += "\xC3\xA9";
         return s;
       }()),
       true},
      {"missing title", "Title", null, false},
      {"empty title", "Title", text(""), false},
      {"missing ISBN", "ISBN", null, false},
      {"ISBN of 17 characters", "ISBN", text("978-0-0000-0000-0"), false},
      {"code of 8 characters", "Code", text("CD-ROM-2"), false},
      {"level at the 16-bit limit", "Level", integer(32767), true},
      {"level beyond 16 bits", "Level", integer(32768), false},
      {"rating below 16 bits", "OverallAssessment", integer(-32769), false},
      {"level as text", "Level", text("two"), false},
      {"price as text", "Price", text("cheap"), false},
      {"price as an integer", "Price", integer(12), true},
      {"the largest finite price", "Price", real(std::numeric_limits<double>::max()), true},
      {"an infinite price", "Price", real(infinity), false},
      {"a negative infinite price", "Price", real(-infinity), false},
      {"cover as text", "Cover", text("not bytes"), false},
  };
  for (const TCase &c : cases) {
    TTableDir dir("create");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.Path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Column names come from this table, not from input.
    std::string sql =
        std::string("INSERT INTO tomeview (ISBN, Title, ") + c.column + ") VALUES ('0-1', 'T', ?1)";
    if (std::string(c.column) == "Title" || std::string(c.column) == "ISBN")
      sql = std::string("INSERT INTO tomeview (") +
            (std::string(c.column) == "Title" ? "ISBN, Title" : "Title, ISBN") +
            ") VALUES ('x', ?1)";
    {
      TSqliteStmt insert(db, sql);
      EXPECT_TRUE(insert) << c.name << ": " << sqlite3_errmsg(db);
      if (insert) {
        insert.BindValue(1, c.value, ftString);
        EXPECT_EQ(insert.Step() == SQLITE_DONE, c.accepted) << c.name << ": " << sqlite3_errmsg(db);
      }
    }
    sqlite3_close(db);
  }
}

// A value SQLite refuses to bind (over the connection's length limit) fails the
// statement: it was stored as NULL in its place.
TEST(SqliteStmt, ARefusedBindFailsTheStepInsteadOfStoringNull) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(SqliteExec(db, "CREATE TABLE t (v)"), "");
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100);
  {
    TSqliteStmt insert(db, "INSERT INTO t (v) VALUES (?1)");
    ASSERT_TRUE(insert);
    const struct {
      const char *name;
      std::string value;
      TFieldType type;
      int bind, step;
    } rows[] = {
        {"a short text", std::string(10, 't'), ftString, SQLITE_OK, SQLITE_DONE},
        {"a text over the limit", std::string(200, 't'), ftString, SQLITE_TOOBIG, SQLITE_TOOBIG},
        {"a blob over the limit", std::string(200, 'b'), ftGraphic, SQLITE_TOOBIG, SQLITE_TOOBIG},
        {"a short blob after a refusal", std::string(10, 'b'), ftGraphic, SQLITE_OK, SQLITE_DONE},
    };
    for (const auto &row : rows) {
      TSqliteStmt::TReset reset(insert);
      EXPECT_EQ(insert.BindValue(1, TFieldValue(row.value), row.type), row.bind) << row.name;
      EXPECT_EQ(insert.Step(), row.step) << row.name;
    }
  }
  TSqliteStmt count(db, "SELECT count(*), count(v) FROM t");
  ASSERT_EQ(count.Step(), SQLITE_ROW);
  EXPECT_EQ(count.ColumnInt64(0), 2);
  EXPECT_EQ(count.ColumnInt64(1), 2); // no NULL was stored
  count = TSqliteStmt();
  sqlite3_close(db);
}

TEST(SqliteTable, SequenceNumbersFollowInsertionOrder) {
  TTableDir dir("create");
  auto t = dir.Table(false);
  t->Open();
  EXPECT_EQ(t->Handle()->GetCursorProps().NumberingKind, nkSequence);
  EXPECT_THROW(t->Handle()->GetRecordProps(), EDBEngineError) << "an empty table has no record";
  for (const char *isbn : {"1", "2", "3", "4"}) {
    t->Append();
    t->FieldByName("ISBN")->SetAsString(isbn);
    t->FieldByName("Title")->SetAsString("T");
    t->Post();
  }
  t->First();
  t->Next();
  t->Delete(); // "2" goes; "3" becomes the second record
  EXPECT_EQ(t->FieldByName("ISBN")->AsString(), "3");
  t->UpdateCursorPos();
  TRecordProps props = t->Handle()->GetRecordProps();
  EXPECT_EQ(props.SeqNum, 2);
  EXPECT_EQ(props.PhyRecNum, 3) << "the physical number keeps its gap";
  EXPECT_EQ(t->RecordCount(), 3);
  t->Last();
  t->UpdateCursorPos();
  EXPECT_EQ(t->Handle()->GetRecordProps().SeqNum, 3);
  t->Close();
  EXPECT_EQ(DirEntries(dir.Dir.path()), QStringList{"tomeview.db"}) << "no companion file stays";
}

TEST(SqliteTable, OpenFailuresNameTheTable) {
  QTemporaryDir dir;
  auto table = [&] { return TableIn(dir.path(), false, false); };
  EXPECT_EQ(MessageOf([&] { table()->Open(); }),
            "Table '" + dir.path() +
                "/tomeview.db': cannot open the file: No such file or directory");
  QFile junk(dir.path() + "/tomeview.db");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'j'));
  junk.close();
  EXPECT_TRUE(MessageOf([&] { table()->Open(); }).contains("file is not a database"));
  EXPECT_EQ(FileBytes(dir.path() + "/tomeview.db"), QByteArray(4096, 'j'));
}

// Files the engine cannot take as a table: each is refused at open with a
// message that names the table file and says what is wrong, and nothing in
// the directory changes.
TEST(SqliteTable, BadTableFilesAreRefusedWithAClearMessage) {
  struct TCase {
    const char *Name;
    std::function<void(const QString &path)> Make;
    bool ReadOnly;
    const char *Message;
  };
  auto schema = [](const char *sql) { return [sql](const QString &path) { RunSql(path, sql); }; };
  auto wal = [](const QString &path) {
    ASSERT_EQ(Tomeview({"sample", QFileInfo(path).path()}).ExitCode, 0);
    RunSql(path, "PRAGMA journal_mode=WAL");
  };
  const TCase cases[] = {
      {"a directory", [](const QString &path) { QDir().mkpath(path); }, true,
       "this is a directory, not a table file"},
      {"a directory, editor", [](const QString &path) { QDir().mkpath(path); }, false,
       "this is a directory, not a table file"},
      {"a negative text size", schema("CREATE TABLE tomeview (Title VARCHAR(-5))"), true,
       "column 'Title' declares the type 'VARCHAR(-5)', whose size is not a whole number"},
      {"a fractional text size", schema("CREATE TABLE tomeview (Title VARCHAR(2.5))"), true,
       "whose size is not a whole number"},
      {"a text size of 0", schema("CREATE TABLE tomeview (Title VARCHAR(0))"), true,
       "whose size is not a whole number"},
      {"a text size beyond 32 bits", schema("CREATE TABLE tomeview (Title VARCHAR(99999999999))"),
       true, "whose size is not a whole number"},
      {"a write-ahead log, editor", wal, false,
       "the table keeps a write-ahead log, which this program does not write"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString path = dir.path() + "/tomeview.db";
    c.Make(path);
    const QStringList entries = DirEntries(dir.path());
    const QByteArray before = QFileInfo(path).isFile() ? FileBytes(path) : QByteArray();
    auto t = TableIn(dir.path(), c.ReadOnly);
    const String message = MessageOf([&] { t->Open(); });
    EXPECT_TRUE(message.startsWith("Table '" + path + "': ")) << message.toStdString();
    EXPECT_TRUE(message.contains(c.Message)) << message.toStdString();
    EXPECT_EQ(DirEntries(dir.path()), entries);
    if (QFileInfo(path).isFile()) {
      EXPECT_EQ(FileBytes(path), before);
    }
  }
}

// A table in write-ahead-log mode opens read-only as it stands, without a
// companion file and without a byte changed; while another program holds
// changes in its log that the file lacks, it is refused instead.
TEST(SqliteTable, WriteAheadLogTableIsReadWithoutWriting) {
  TTableDir dir;
  RunSql(dir.Path(), "PRAGMA journal_mode=WAL");
  const QByteArray before = FileBytes(dir.Path());
  const QStringList entries = DirEntries(dir.Dir.path());
  int records = 0;
  {
    auto t = dir.Table(true);
    t->Open();
    for (t->First(); !t->Eof(); t->Next()) records += !t->FieldByName("Title")->IsNull();
    EXPECT_EQ(records, t->RecordCount());
    EXPECT_GT(records, 0);
  }
  EXPECT_EQ(FileBytes(dir.Path()), before);
  EXPECT_EQ(DirEntries(dir.Dir.path()), entries);

  sqlite3 *writer = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(dir.Path().toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO tomeview (ISBN, Title) VALUES ('9', 'Logged')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto t = dir.Table(true);
  EXPECT_TRUE(MessageOf([&] { t->Open(); }).contains("holds changes not yet written"));
  sqlite3_close(writer);
}

// Fixed fault: an editor in a write-protected directory opened without
// complaint and refused the first post, with the user's review in hand. The
// check runs as a user the permissions apply to (root ignores them).
TEST(SqliteTable, EditorInAWriteProtectedDirectoryIsRefusedAtOpen) {
  TTableDir dir;
  QStringList asUser; // the command prefix that drops root
  QString helper = QStringLiteral(TABLE_HELPER_PATH);
  QTemporaryDir stage;
  if (geteuid() == 0) {
    asUser = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    // The table itself stays writable for that user: only the directory is not.
    ASSERT_EQ(chown(dir.Path().toUtf8().constData(), 65534, 65534), 0);
    // That user must reach the helper and the libraries it loads (beside it
    // in ../lib) wherever the build tree lies, a private folder included: a
    // copy of both goes into a folder anyone may enter.
    ASSERT_EQ(chmod(stage.path().toUtf8().constData(), 0755), 0);
    const QDir built = QFileInfo(helper).dir();
    const QDir libs(built.filePath(QStringLiteral("../lib")));
    ASSERT_TRUE(QDir(stage.path()).mkpath("bin") && QDir(stage.path()).mkpath("lib"));
    for (const QString &lib : libs.entryList({QStringLiteral("liblp_*.so*")}, QDir::Files))
      ASSERT_TRUE(QFile::copy(libs.filePath(lib), stage.path() + "/lib/" + lib))
          << lib.toStdString();
    const QString copy = stage.path() + "/bin/" + QFileInfo(helper).fileName();
    ASSERT_TRUE(QFile::copy(helper, copy));
    helper = copy;
  }
  ASSERT_EQ(chmod(dir.Dir.path().toUtf8().constData(), 0555), 0);
  const QByteArray before = FileBytes(dir.Path());
  auto run = [&](const char *mode) {
    QStringList args = asUser;
    args << helper << dir.Dir.path() << mode;
    return RunProgram(args.takeFirst(), args);
  };
  TRun editor = run("rw");
  EXPECT_EQ(editor.ExitCode, 1) << editor.Out.toStdString();
  EXPECT_TRUE(editor.Err.contains("is write-protected, and editing writes the table's journal"))
      << editor.Err.toStdString();
  TRun browser = run("ro");
  EXPECT_EQ(browser.ExitCode, 0) << browser.Err.toStdString();
  EXPECT_EQ(FileBytes(dir.Path()), before);
  chmod(dir.Dir.path().toUtf8().constData(), 0700);
}

// The engine loads the table's order as far as it is used; on a table larger
// than one load, moves, posts, deletes and a refresh keep positions, numbers
// and the count right wherever the loaded part ends.
TEST(SqliteTable, LargeTableKeepsItsOrderAcrossLoads) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"sample", dir.path(), "--count", "5000"}).ExitCode, 0);
  auto t = TableIn(dir.path(), false);
  t->Open();
  auto title = [&] { return t->FieldByName("Title")->AsString(); };
  auto seqNum = [&] {
    t->UpdateCursorPos();
    return t->Handle()->GetRecordProps().SeqNum;
  };
  EXPECT_EQ(t->RecordCount(), 5000);
  for (int i = 0; i < 1500; ++i) t->Next();
  EXPECT_TRUE(title().endsWith("#1501")) << title().toStdString();
  EXPECT_EQ(seqNum(), 1501);

  t->Append();
  t->FieldByName("ISBN")->SetAsString("N-1");
  t->FieldByName("Title")->SetAsString("Posted");
  t->Post();
  EXPECT_EQ(title(), "Posted");
  EXPECT_EQ(seqNum(), 5001);
  EXPECT_EQ(t->RecordCount(), 5001);

  t->First();
  EXPECT_EQ(t->MoveBy(2999), 2999);
  EXPECT_TRUE(title().endsWith("#3000")) << title().toStdString();
  t->Delete();
  EXPECT_TRUE(title().endsWith("#3001")) << title().toStdString();
  EXPECT_EQ(seqNum(), 3000);
  t->Refresh();
  EXPECT_TRUE(title().endsWith("#3001")) << title().toStdString();
  EXPECT_EQ(t->RecordCount(), 5000);
  t->Last();
  EXPECT_EQ(title(), "Posted");
  EXPECT_EQ(seqNum(), 5000);
  t->Prior();
  EXPECT_TRUE(title().endsWith("#5000")) << title().toStdString();
}

// A refused second open in the same process must not close a descriptor of
// the file: that would drop every POSIX lock the process holds on it, SQLite's
// included, and let another program write behind the first open.
TEST(SqliteTable, RefusedSecondOpenKeepsTheFirstOpensLocks) {
  for (const TOpenPair &c : kOpenPairs) {
    TTableDir dir;
    auto first = dir.Table(c.firstReadOnly);
    first->Open();
    first->Next(); // SQLite takes its lock at the first read
    auto second = dir.Table(c.secondReadOnly);
    EXPECT_TRUE(MessageOf([&] { second->Open(); }).contains("in use by another program")) << c.name;
    // (Nothing here may read the file itself: closing any descriptor of it would
    // drop the locks this test is about.)

    TRun writer = RunProgram("sqlite3", {dir.Path(), "INSERT INTO tomeview (ISBN, Title) VALUES "
                                                     "('9', 'Written behind the editor')"});
    EXPECT_NE(writer.ExitCode, 0) << c.name << ": another program wrote into the open table";
    EXPECT_TRUE(writer.Err.contains("locked")) << c.name << ": " << writer.Err.toStdString();
    if (!c.firstReadOnly) {
      first->Edit();
      first->FieldByName("Author")->SetAsString("Still the only writer");
      EXPECT_NO_THROW(first->Post()) << c.name;
    }
    first->Close();
    TRun check = RunProgram("sqlite3", {dir.Path(), "PRAGMA integrity_check; SELECT count(*) FROM "
                                                    "tomeview WHERE ISBN = '9'"});
    EXPECT_EQ(check.Out, "ok\n0\n") << c.name << ": " << check.Err.toStdString();
  }
}

// Shared opens of one file in one process share one lock: closing one of them
// leaves the other's hold, so an exclusive open elsewhere is still refused.
TEST(SqliteTable, SharedOpensInOneProcessHoldTheFileUntilTheLast) {
  TTableDir dir;
  auto a = dir.Table(true, false);
  auto b = dir.Table(true, false);
  a->Open();
  b->Open();
  a->Close();
  TRun elsewhere = RunProgram(TABLE_HELPER_PATH, {dir.Dir.path(), "ro"});
  EXPECT_EQ(elsewhere.ExitCode, 1) << elsewhere.Out.toStdString();
  EXPECT_TRUE(MessageOf([&] { dir.Table(true)->Open(); }).contains("in use by another program"));
  b->Close();
  EXPECT_EQ(RunProgram(TABLE_HELPER_PATH, {dir.Dir.path(), "ro"}).ExitCode, 0);
}

// A table written by another program without the schema's checks may hold
// values the record cannot show as stored (text in a number column, bytes in
// a text column). A post writes the fields the user changed and nothing else.
TEST(SqliteTable, PostWritesOnlyTheFieldsTheUserChanged) {
  const char *kForeignTable =
      "CREATE TABLE tomeview (RecId INTEGER PRIMARY KEY AUTOINCREMENT, Level SMALLINT, "
      "TechnicalContentsQuality SMALLINT, QualityOfWriting SMALLINT, ValueForMoney SMALLINT, "
      "OverallAssessment SMALLINT, ISBN VARCHAR(16) NOT NULL, Title VARCHAR(64) NOT NULL, "
      "Author VARCHAR(64), Publisher VARCHAR(32), Price CURRENCY DOUBLE, Code VARCHAR(7), "
      "Comments MEMO TEXT, Cover GRAPHIC BLOB);"
      "INSERT INTO tomeview (Level, QualityOfWriting, ISBN, Title, Price) "
      "VALUES ('2x', 4, x'39373830', 'Old title', 'abc');";
  // What the stored row reads as, column by column: type and value.
  const char *kRow = "SELECT typeof(Level) || ':' || Level, QualityOfWriting, typeof(ISBN) || ':' "
                     "|| hex(ISBN), Title, typeof(Price) || ':' || Price FROM tomeview";
  struct TCase {
    const char *name;
    std::function<void(TTable &)> edit;
    const char *row; // kRow's columns after the post, '|'-separated
  };
  const TCase cases[] = {
      {"the title typed", [](TTable &t) { t.FieldByName("Title")->SetAsString("New title"); },
       "text:2x|4|blob:39373830|New title|text:abc"},
      {"a rating clicked: the window sets all five numbers, level as shown",
       [](TTable &t) {
         for (const char *name : {"Level", "TechnicalContentsQuality", "QualityOfWriting",
                                  "ValueForMoney", "OverallAssessment"})
           t.FieldByName(name)->SetAsInteger(t.FieldByName(name)->AsInteger());
         t.FieldByName("QualityOfWriting")->SetAsInteger(5);
       },
       "text:2x|5|blob:39373830|Old title|text:abc"},
      {"the price typed", [](TTable &t) { t.FieldByName("Price")->SetAsString("12.50"); },
       "text:2x|4|blob:39373830|Old title|real:12.5"},
      {"the level changed", [](TTable &t) { t.FieldByName("Level")->SetAsInteger(3); },
       "integer:3|4|blob:39373830|Old title|text:abc"},
      {"a field set and set back",
       [](TTable &t) {
         t.FieldByName("Title")->SetAsString("Other");
         t.FieldByName("Title")->SetAsString("Old title");
         t.FieldByName("Author")->SetAsString("Someone");
       },
       "text:2x|4|blob:39373830|Old title|text:abc"},
  };
  for (const TCase &c : cases) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/tomeview.db";
    RunSql(path, kForeignTable);
    auto t = TableIn(dir.path(), false);
    t->Open();
    t->Edit();
    c.edit(*t);
    ASSERT_NO_THROW(t->Post()) << c.name;
    t->Close();
    TRun row = RunProgram("sqlite3", {path, kRow});
    EXPECT_EQ(row.Out.trimmed().toStdString(), c.row) << c.name << ": " << row.Err.toStdString();
  }
}

// The insert path writes every field, each with its own type.
TEST(SqliteTable, InsertWritesEveryFieldWithItsType) {
  TTableDir dir("create");
  auto t = dir.Table(false);
  t->Open();
  t->Append();
  t->FieldByName("Level")->SetAsInteger(2);
  t->FieldByName("ISBN")->SetAsString("0-1");
  t->FieldByName("Title")->SetAsString("T");
  t->FieldByName("Price")->SetAsFloat(3.5);
  t->Post();
  t->Close();
  TRun row =
      RunProgram("sqlite3", {dir.Path(), "SELECT typeof(Level), typeof(ISBN), typeof(Title), "
                                         "typeof(Price), typeof(Author) FROM tomeview"});
  EXPECT_EQ(row.Out.trimmed().toStdString(), "integer|text|text|real|null")
      << row.Err.toStdString();
}

// Every cursor operation either succeeds or leaves the cursor as it was. The
// failure is real: another connection holds SQLite's exclusive lock on a table
// opened for shared use, so the engine's next statement is refused ("locked").
TEST(SqliteTable, FailingOperationLeavesTheCursorAsItWas) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"sample", dir.path(), "--count", "3000"}).ExitCode, 0);
  const QString path = dir.path() + "/tomeview.db";
  struct TCase {
    const char *name;
    std::function<void(TTable &)> operation;
  };
  // Each starts on record 1024, the last of the order's first load.
  const TCase cases[] = {
      {"Refresh", [](TTable &t) { t.Refresh(); }},
      {"Next, past the loaded order", [](TTable &t) { t.Next(); }},
      {"Last", [](TTable &t) { t.Last(); }},
      {"Delete", [](TTable &t) { t.Delete(); }},
      {"Post of an insert",
       [](TTable &t) {
         t.Insert();
         t.FieldByName("ISBN")->SetAsString("N");
         t.FieldByName("Title")->SetAsString("New");
         t.Post();
       }},
  };
  auto title = [](TTable &t) { return t.FieldByName("Title")->AsString().toStdString(); };
  for (const TCase &c : cases) {
    auto t = TableIn(dir.path(), false, false);
    t->Open();
    t->MoveBy(1023);
    const std::string before = title(*t);
    const std::int64_t index = t->Handle()->Index();
    const TBookmark bookmark = t->Handle()->Bookmark();

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(MessageOf([&] { c.operation(*t); }).contains("locked")) << c.name;
    if (t->State() == dsInsert) t->Cancel();
    EXPECT_EQ(t->Handle()->Index(), index) << c.name;
    EXPECT_EQ(t->Handle()->Bookmark(), bookmark) << c.name;
    EXPECT_EQ(t->Handle()->RecordCount(), 3000) << c.name;
    EXPECT_EQ(title(*t), before) << c.name;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The cursor goes on from where it was.
    EXPECT_EQ(t->RecNo(), 1024) << c.name;
    t->Next();
    EXPECT_TRUE(title(*t).ends_with("#1025")) << c.name << ": " << title(*t);
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 3000) << c.name;
    EXPECT_EQ(t->RecNo(), 1025) << c.name;
  }
}

} // namespace

// The SQLite engine reads the chosen fields of every record in one statement,
// in the cursor's order, with their types, and leaves the cursor in place.
TEST(SqliteTable, ScanFieldsReadsEveryRecordInOrder) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"sample", dir.path(), "--count", "3000"}).ExitCode, 0);
  auto t = TableIn(dir.path(), true);
  t->Open();
  t->MoveBy(10);
  TDbCursor *cursor = t->Handle();
  int title = -1, level = -1;
  for (std::size_t i = 0; i < cursor->FieldDefs().size(); ++i) {
    if (cursor->FieldDefs()[i].Name == "Title") title = static_cast<int>(i);
    if (cursor->FieldDefs()[i].Name == "Level") level = static_cast<int>(i);
  }
  std::int64_t count = 0;
  cursor->ScanFields({title, level}, [&](std::int64_t index, const TRecordValues &values) {
    EXPECT_EQ(index, count);
    const std::string text = std::get<std::string>(values.at(0));
    EXPECT_TRUE(QString::fromStdString(text).endsWith(QString("#%1").arg(index + 1))) << text;
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(values.at(1)));
    ++count;
    return true;
  });
  EXPECT_EQ(count, 3000);
  t->UpdateCursorPos();
  EXPECT_EQ(cursor->Index(), 10);
  EXPECT_THROW(cursor->ScanFields({99}, [](std::int64_t, const TRecordValues &) { return true; }),
               EDBEngineError);
}
// The number of records a table shows is the true one whoever wrote the file
// last: the count the file keeps is kept by its own triggers for any writer,
// and a file that keeps none, or one that cannot be trusted, is counted.
namespace {

struct TCountCase {
  const char *Name;
  const char *Sql; // run by a foreign writer on a sample table before the open
  bool Refused;    // the foreign statement is refused (and changes nothing)
};

const TCountCase kCountCases[] = {
    {"untouched sample", "", false},
    {"foreign inserts", "INSERT INTO tomeview (ISBN, Title) VALUES ('x1', 'X1'), ('x2', 'X2')",
     false},
    {"foreign deletes", "DELETE FROM tomeview WHERE RecId % 3 = 0", false},
    {"foreign empties the table", "DELETE FROM tomeview", false},
    {"replace by key is refused",
     "INSERT OR REPLACE INTO tomeview (RecId, ISBN, Title) VALUES (2, 'r', 'R')", true},
    {"key change over another record is refused",
     "UPDATE OR REPLACE tomeview SET RecId = 3 WHERE RecId = 4", true},
    {"earlier file: no count kept",
     "DROP TABLE tomeview_count; DROP TRIGGER tomeview_count_insert; "
     "DROP TRIGGER tomeview_count_delete; DROP TRIGGER tomeview_count_no_replace; "
     "DROP TRIGGER tomeview_count_keep_key; DELETE FROM tomeview WHERE RecId = 1",
     false},
    {"trigger dropped, then rows deleted",
     "DROP TRIGGER tomeview_count_delete; DELETE FROM tomeview WHERE RecId < 4", false},
    {"trigger changed",
     "DROP TRIGGER tomeview_count_insert; CREATE TRIGGER tomeview_count_insert AFTER INSERT ON "
     "tomeview BEGIN UPDATE tomeview_count SET records = records + 2; END; "
     "INSERT INTO tomeview (ISBN, Title) VALUES ('x', 'X')",
     false},
    {"another trigger writes the count",
     "CREATE TRIGGER other AFTER UPDATE ON tomeview BEGIN UPDATE tomeview_count SET records = 1; "
     "END; UPDATE tomeview SET Title = 'T' WHERE RecId = 1",
     false},
    {"two count rows", "INSERT INTO tomeview_count VALUES (40)", false},
    {"no count row, rows added",
     "DELETE FROM tomeview_count; INSERT INTO tomeview (ISBN, Title) VALUES ('x', 'X')", false},
    {"a kept zero over records", "UPDATE tomeview_count SET records = 0", false},
    {"count of the wrong type", "UPDATE tomeview_count SET records = 'many'", false},
};

std::int64_t TrueCount(const QString &path) {
  sqlite3 *db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    TSqliteStmt count(db, "SELECT count(*) FROM tomeview");
    if (count && count.Step() == SQLITE_ROW) n = count.ColumnInt64(0);
  }
  sqlite3_close(db);
  return n;
}

TEST(SqliteTableCount, ShowsTheTrueCountWhoeverWroteLast) {
  for (const TCountCase &c : kCountCases) {
    SCOPED_TRACE(c.Name);
    TTableDir dir;
    const std::int64_t before = TrueCount(dir.Path());
    ASSERT_GT(before, 4);
    if (*c.Sql) {
      sqlite3 *db = nullptr;
      ASSERT_EQ(
          sqlite3_open_v2(dir.Path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
          SQLITE_OK);
      const int rc = sqlite3_exec(db, c.Sql, nullptr, nullptr, nullptr);
      EXPECT_EQ(rc != SQLITE_OK, c.Refused) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    const std::int64_t truth = TrueCount(dir.Path());
    if (c.Refused) {
      EXPECT_EQ(truth, before);
    }
    for (bool readOnly : {true, false}) {
      auto t = dir.Table(readOnly);
      t->Open();
      EXPECT_EQ(t->RecordCount(), truth) << (readOnly ? "read-only" : "editor");
      t->Last();
      t->UpdateCursorPos();
      if (truth > 0) {
        EXPECT_EQ(t->Handle()->GetRecordProps().SeqNum, truth);
      }
    }
  }
}

// The program's own posts and deletes keep the count the file keeps, so the
// next open reads it right.
TEST(SqliteTableCount, PostsAndDeletesKeepTheKeptCount) {
  TTableDir dir;
  const std::int64_t before = TrueCount(dir.Path());
  {
    auto t = dir.Table(false);
    t->Open();
    t->Append();
    t->FieldByName("ISBN")->SetAsString("N-1");
    t->FieldByName("Title")->SetAsString("New");
    t->Post();
    t->First();
    t->Delete();
    t->First();
    t->Delete();
    EXPECT_EQ(t->RecordCount(), before - 1);
  }
  EXPECT_EQ(TrueCount(dir.Path()), before - 1);
  auto t = dir.Table(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), before - 1);
}

// A count someone set wrong never stops a write: deleting below zero is
// taken, and the next open counts.
TEST(SqliteTableCount, AWrongKeptCountBlocksNoWrite) {
  TTableDir dir;
  RunSql(dir.Path(), "UPDATE tomeview_count SET records = 0");
  const std::int64_t truth = TrueCount(dir.Path());
  {
    auto t = dir.Table(false);
    t->Open();
    t->First();
    EXPECT_NO_THROW(t->Delete());
  }
  auto t = dir.Table(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), truth - 1);
}

// The open takes the figure the file keeps, without counting: a writer that
// switches triggers off could leave it wrong, as it could store what the
// schema's checks refuse.
TEST(SqliteTableCount, OpenTakesTheCountTheFileKeeps) {
  TTableDir dir;
  RunSql(dir.Path(), "UPDATE tomeview_count SET records = 5");
  auto t = dir.Table(true);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 5);
}

} // namespace
