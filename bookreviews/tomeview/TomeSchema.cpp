#include "TomeSchema.h"

#include "ReviewRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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
  // times faster.
  return sql + "\n);\nCREATE INDEX tomeview_order ON tomeview (RecId);\n";
}

std::string JoinPath(const std::string &directory, const std::string &name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

} // namespace

sqlite3 *CreateTable(const std::string &directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("'" + directory + "' is not a directory");
  return CreateTableFile(JoinPath(directory, kTableFile));
}

sqlite3 *CreateTableFile(const std::string &path) {
  // O_EXCL: an existing table is never overwritten, even by a race.
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) throw std::runtime_error("'" + path + "' already exists; not overwritten");
    throw std::runtime_error("cannot create '" + path + "': " + std::strerror(errno));
  }
  ::close(fd);
  sqlite3 *db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    std::string script = std::string("PRAGMA journal_mode=DELETE; BEGIN;") + Schema() + "COMMIT;";
    char *message = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = message ? message : sqlite3_errmsg(db);
      sqlite3_free(message);
    }
  }
  if (!error.empty()) {
    sqlite3_close(db);
    ::unlink(path.c_str());
    throw std::runtime_error("cannot create '" + path + "': " + error);
  }
  return db;
}

} // namespace tome
