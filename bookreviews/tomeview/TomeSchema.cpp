#include "TomeSchema.h"

#include "PgEngine.h"
#include "ReviewRecord.h"
#include "SqliteEngine.h"
#include "SqliteStmt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace lp;

namespace tome {

namespace {

// One column of the review record: the declared type (read by the data
// layer's SQLite engine), NOT NULL for a required field, and a CHECK that
// refuses what the field layer refuses (another type, text over its size or
// empty -- the field layer stores empty text as null --, integers outside 16
// bits, amounts that are not finite), so that no other writer can store a
// record the program would choke on or an export could not write.
std::string ColumnSql(const TReviewField &f) {
  const std::string n = f.Name;
  std::string type, check;
  switch (f.DataType) {
  case ftSmallint:
    type = "SMALLINT";
    check = "typeof(" + n + ") = 'integer' AND " + n + " BETWEEN -32768 AND 32767";
    break;
  case ftString:
    type = "VARCHAR(" + std::to_string(f.Size) + ")";
    check =
        "typeof(" + n + ") = 'text' AND length(" + n + ") BETWEEN 1 AND " + std::to_string(f.Size);
    break;
  case ftCurrency:
    // abs() of an infinity is infinite, beyond the largest double.
    type = "CURRENCY DOUBLE";
    check = "typeof(" + n + ") = 'real' AND abs(" + n + ") <= 1.7976931348623157e308";
    break;
  case ftMemo:
    type = "MEMO TEXT";
    check = "typeof(" + n + ") = 'text' AND length(" + n + ") >= 1";
    break;
  case ftGraphic:
    type = "GRAPHIC BLOB";
    check = "typeof(" + n + ") = 'blob' AND length(" + n + ") >= 1";
    break;
  default:
    throw std::logic_error("the review record holds a field of an unknown type");
  }
  return "  " + n + " " + type + (f.Required ? " NOT NULL" : "") + "\n    CHECK (" + n +
         " IS NULL OR (" + check + "))";
}

// The table of the review record, its columns in the record's order. RecId
// keeps the insertion order: AUTOINCREMENT never hands out a rowid twice.
std::string Schema() {
  std::string sql = "CREATE TABLE tomeview (\n  RecId INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const TReviewField &f : ReviewFields) sql += ",\n" + ColumnSql(f);
  // The index is redundant as a lookup, but a few bytes per record: SQLite
  // reads the table's order (and counts it) from it instead of walking every
  // row with its comments and cover, which makes opening a big table several
  // times faster. The file keeps its number of records, so an open need not
  // count them.
  return sql + "\n);\nCREATE INDEX tomeview_order ON tomeview (RecId);\n" +
         SqliteRecordCountSchema("tomeview", "RecId") +
         "INSERT INTO tomeview_count (records) VALUES (0);\n";
}

// What a failed write of a new table tells the user: which table, why, and that
// the table's place was left alone. SQLite says only "database or disk is full"
// on a full disk, naming no file, and a write past the process's file size
// limit (EFBIG) reaches it as a mere "disk I/O error"; both are said in words.
std::string WriteFailure(const std::string &target, int code, const std::string &what) {
  std::string why = what;
  struct rlimit limit {};
  const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  const std::size_t slash = target.rfind('/');
  struct statvfs disk {};
  const bool noRoom =
      ::statvfs(slash == std::string::npos ? "." : target.substr(0, slash + 1).c_str(), &disk) ==
          0 &&
      disk.f_bavail == 0;
  if ((code & 0xff) == SQLITE_FULL || (code == SQLITE_IOERR_WRITE && (limited || noRoom)))
    why = limited ? "the disk is full or the file reached this process's size limit of " +
                        std::to_string(limit.rlim_cur) + " bytes"
                  : "the disk is full";
  return "cannot write the new table '" + target + "': " + why + "; nothing was written ('" +
         target + "' was not created)";
}

// Creates the empty review table in the file `path`, which must not exist yet,
// and returns the open connection; messages name `target`, the table's final
// place. A half-made file is removed.
sqlite3 *CreateTableFile(const std::string &path, const std::string &target) {
  // O_EXCL: an existing file is never overwritten, even by a race.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) throw std::runtime_error("'" + path + "' already exists; not overwritten");
    throw std::runtime_error("cannot create '" + path + "': " + std::strerror(errno));
  }
  ::close(fd);
  sqlite3 *db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    error = db ? sqlite3_errmsg(db) : "out of memory";
  else
    error = SqliteExec(db, ("PRAGMA journal_mode=DELETE; BEGIN;" + Schema() + "COMMIT;").c_str());
  if (!error.empty()) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    sqlite3_close(db);
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
    throw std::runtime_error(WriteFailure(target, code, error));
  }
  return db;
}

void SyncPath(const std::string &path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot save '" + path + "': " + std::strerror(error));
  }
  ::close(fd);
}

// The directory without a trailing '/' (but "/" stays).
std::string Trimmed(const std::string &directory) {
  return directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1)
                                                         : directory;
}

} // namespace

std::string NewTablePath(const std::string &directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("'" + directory + "' is not a directory");
  const std::string dir = Trimmed(directory);
  std::string target = (dir == "/" ? "" : dir) + "/" + kTableFile;
  if (::lstat(target.c_str(), &st) == 0)
    throw std::runtime_error("'" + target + "' already exists; not overwritten");
  return target;
}

TNewTable::TNewTable(const std::string &directory, const char *purpose)
    : FFinal(NewTablePath(directory)) {
  std::string pattern = Trimmed(directory) + "/." + kTableFile + "." + purpose + "-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    throw std::runtime_error("cannot create a file in '" + directory +
                             "': " + std::strerror(errno));
  ::close(fd);
  // The schema is made in a file that does not exist yet; the unique name
  // stays reserved by the pattern's randomness.
  ::unlink(pattern.c_str());
  FPath = pattern;
  FDb = CreateTableFile(FPath, FFinal);
  Exec("PRAGMA synchronous=OFF");
}

TNewTable::~TNewTable() {
  if (FDb) sqlite3_close(FDb);
  if (!FPublished) {
    ::unlink(FPath.c_str());
    ::unlink((FPath + "-journal").c_str());
  }
}

void TNewTable::Exec(const char *sql) {
  std::string error = SqliteExec(FDb, sql);
  if (!error.empty()) Fail(ESqliteWriteError(FDb));
}

void TNewTable::Fail() const {
  Fail(ESqliteWriteError(FDb));
}

void TNewTable::Fail(const ESqliteWriteError &error) const {
  throw std::runtime_error(WriteFailure(FFinal, error.Code, error.what()));
}

// renameat2 with RENAME_NOREPLACE, or where the file system lacks it, link +
// unlink: both refuse an existing target atomically.
void TNewTable::Publish() {
  if (sqlite3_close(FDb) != SQLITE_OK) Fail();
  FDb = nullptr;
  SyncPath(FPath, O_RDONLY);
  if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, FFinal.c_str(), RENAME_NOREPLACE) != 0) {
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
      if (::link(FPath.c_str(), FFinal.c_str()) != 0)
        error = errno;
      else
        error = 0, ::unlink(FPath.c_str());
    }
    if (error == EEXIST)
      throw std::runtime_error("'" + FFinal + "' appeared meanwhile; not overwritten");
    if (error != 0)
      throw std::runtime_error("cannot move the new table to '" + FFinal +
                               "': " + std::strerror(error));
  }
  FPublished = true;
  std::size_t slash = FFinal.rfind('/');
  SyncPath(slash == std::string::npos ? "." : FFinal.substr(0, slash + 1), O_RDONLY | O_DIRECTORY);
}

TReviewInserter::TReviewInserter(sqlite3 *db) : FDb(db) {
  std::string columns, params;
  for (int i = 0; i < ReviewFieldCount; ++i) {
    columns += std::string(i ? ", " : "") + ReviewFields[i].Name;
    params += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  FInsert = TSqliteStmt(db, "INSERT INTO tomeview (" + columns + ") VALUES (" + params + ")");
  if (!FInsert) throw std::runtime_error(sqlite3_errmsg(db));
}

void TReviewInserter::Add(const TRecordValues &values) {
  TSqliteStmt::TReset reset(FInsert);
  // Bound in place (the values outlive the step and the reset that unbinds
  // them), so a big memo or cover is not copied once more.
  for (int i = 0; i < ReviewFieldCount; ++i)
    FInsert.BindValue(i + 1, values.at(static_cast<std::size_t>(i)), ReviewFields[i].DataType,
                      false);
  if (FInsert.Step() != SQLITE_DONE) throw ESqliteWriteError(FDb);
}

struct TNewCollection::TImpl {
  // Exactly one of the two.
  std::optional<TNewTable> File;
  std::optional<TReviewInserter> FileInsert;
  std::optional<lp::TPgTableWriter> Server;
  std::string Location;
};

TNewCollection::TNewCollection(const std::string &location, const char *purpose)
    : FImpl(std::make_unique<TImpl>()) {
  FImpl->Location = location;
  if (lp::IsServerLocation(location)) {
    FImpl->Server.emplace(location, "tomeview", ReviewFieldDefs());
  } else {
    FImpl->File.emplace(location, purpose);
    // One transaction for the whole fill: a million records take seconds, not
    // a million journal round trips. Rolled back with the file if unpublished.
    FImpl->File->Exec("BEGIN IMMEDIATE");
    FImpl->FileInsert.emplace(FImpl->File->Db());
  }
}

TNewCollection::~TNewCollection() {
  // The statement goes before its connection.
  if (FImpl) FImpl->FileInsert.reset();
}

void TNewCollection::Add(const TRecordValues &values) {
  if (FImpl->Server) {
    FImpl->Server->Add(values);
    return;
  }
  try {
    FImpl->FileInsert->Add(values);
  } catch (const ESqliteWriteError &e) {
    FImpl->File->Fail(e); // names the table, and a full disk in words
  }
}

void TNewCollection::Publish() {
  if (FImpl->Server) {
    FImpl->Server->Commit();
    return;
  }
  FImpl->FileInsert.reset();
  FImpl->File->Exec("COMMIT");
  FImpl->File->Publish();
}

std::string TNewCollection::Target() const {
  return FImpl->Server ? lp::MaskedLocation(FImpl->Location) + " (table tomeview)"
                       : FImpl->File->Target();
}

} // namespace tome
