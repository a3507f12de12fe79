#include "TomeSchema.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tome {

namespace {

// The columns follow the record model: declared type (read by the data layer's
// SQLite engine), NOT NULL for required fields, and CHECK constraints that
// refuse what the field layer refuses (wrong types, text over its size or empty
// -- the field layer stores empty text as null --, integers outside 16 bits), so
// no other writer can store a record the program would choke on. RecId keeps the
// insertion order: AUTOINCREMENT never hands out a rowid twice.
constexpr const char *kSchema = R"sql(
CREATE TABLE tomeview (
  RecId INTEGER PRIMARY KEY AUTOINCREMENT,
  Level SMALLINT
    CHECK (Level IS NULL OR (typeof(Level) = 'integer' AND Level BETWEEN -32768 AND 32767)),
  TechnicalContentsQuality SMALLINT
    CHECK (TechnicalContentsQuality IS NULL OR (typeof(TechnicalContentsQuality) = 'integer'
           AND TechnicalContentsQuality BETWEEN -32768 AND 32767)),
  QualityOfWriting SMALLINT
    CHECK (QualityOfWriting IS NULL OR (typeof(QualityOfWriting) = 'integer'
           AND QualityOfWriting BETWEEN -32768 AND 32767)),
  ValueForMoney SMALLINT
    CHECK (ValueForMoney IS NULL OR (typeof(ValueForMoney) = 'integer'
           AND ValueForMoney BETWEEN -32768 AND 32767)),
  OverallAssessment SMALLINT
    CHECK (OverallAssessment IS NULL OR (typeof(OverallAssessment) = 'integer'
           AND OverallAssessment BETWEEN -32768 AND 32767)),
  ISBN VARCHAR(16) NOT NULL
    CHECK (typeof(ISBN) = 'text' AND length(ISBN) BETWEEN 1 AND 16),
  Title VARCHAR(64) NOT NULL
    CHECK (typeof(Title) = 'text' AND length(Title) BETWEEN 1 AND 64),
  Author VARCHAR(64)
    CHECK (Author IS NULL OR (typeof(Author) = 'text' AND length(Author) BETWEEN 1 AND 64)),
  Publisher VARCHAR(32)
    CHECK (Publisher IS NULL OR (typeof(Publisher) = 'text' AND length(Publisher) BETWEEN 1 AND 32)),
  Price CURRENCY DOUBLE
    CHECK (Price IS NULL OR typeof(Price) = 'real'),
  Code VARCHAR(7)
    CHECK (Code IS NULL OR (typeof(Code) = 'text' AND length(Code) BETWEEN 1 AND 7)),
  Comments MEMO TEXT
    CHECK (Comments IS NULL OR (typeof(Comments) = 'text' AND length(Comments) >= 1)),
  Cover GRAPHIC BLOB
    CHECK (Cover IS NULL OR (typeof(Cover) = 'blob' AND length(Cover) >= 1))
);
-- Redundant as a lookup, but a few bytes per record: SQLite reads the table's
-- order (and counts it) from this index instead of walking every row with its
-- comments and cover, which makes opening a big table several times faster.
CREATE INDEX tomeview_order ON tomeview (RecId);
)sql";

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
    std::string script = std::string("PRAGMA journal_mode=DELETE; BEGIN;") + kSchema + "COMMIT;";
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
