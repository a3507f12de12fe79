// The review table file: its name, its schema, and building a new one.
#pragma once

#include "DbEngine.h"
#include "SqliteStmt.h"

#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

using namespace lp;

namespace tome {

// The table file's name; the table inside it is called "tomeview".
inline constexpr const char *kTableFile = "tomeview.db";

// The path of the table file a new table in DIR gets. Throws
// std::runtime_error when DIR is not a directory ("'DIR' is not a directory")
// or already holds the table file ("'PATH' already exists; not overwritten").
std::string NewTablePath(const std::string &directory);

// A statement SQLite refused while a table was written: SQLite's message and
// its extended result code, taken at once, before a rollback can overwrite them.
class ESqliteWriteError : public std::runtime_error {
public:
  explicit ESqliteWriteError(sqlite3 *db)
      : std::runtime_error(sqlite3_errmsg(db)), Code(sqlite3_extended_errcode(db)) {}
  int Code;
};

// A new review table while it is being built. It is made, empty and with the
// schema, in a temporary file beside its final place (".tomeview.db.PURPOSE-
// XXXXXX"), so that no half-made table ever carries the final name: Publish
// moves it there; a table not published is removed with its journal when the
// object dies. A process killed meanwhile leaves at most that hidden file,
// never a half-filled tomeview.db. The file needs no crash safety while it
// fills (synchronous writes are off); Publish makes it durable first.
// Every failure throws std::runtime_error with a message naming the file.
class TNewTable {
public:
  // Checks DIR as NewTablePath does, then creates the temporary table.
  TNewTable(const std::string &directory, const char *purpose);
  ~TNewTable();
  TNewTable(const TNewTable &) = delete;
  TNewTable &operator=(const TNewTable &) = delete;

  // The open connection to the temporary table; valid until Publish.
  sqlite3 *Db() const { return FDb; }
  // The final path.
  const std::string &Target() const { return FFinal; }
  // Runs SQL text on the table; throws on failure.
  void Exec(const char *sql);
  // Throws with SQLite's current message about the table (or the one of
  // `error`), naming the final path and saying that nothing was written there;
  // a full disk or file size limit is said in words.
  [[noreturn]] void Fail() const;
  [[noreturn]] void Fail(const ESqliteWriteError &error) const;
  // Closes the table, makes it durable, and moves it to its final name, which
  // must still not exist (refused atomically, never overwritten).
  void Publish();

private:
  std::string FPath, FFinal;
  sqlite3 *FDb = nullptr;
  bool FPublished = false;
};

// Writes review records into a table through one prepared statement; values in
// the order of the record's fields (ReviewFields). The caller runs the
// transaction around the writes.
class TReviewInserter {
public:
  // `db` must outlive the inserter. Throws when the statement cannot be made.
  explicit TReviewInserter(sqlite3 *db);
  // Throws ESqliteWriteError when the table refuses the record (a broken CHECK,
  // a full disk); the record is then not written.
  void Add(const TRecordValues &values);

private:
  sqlite3 *FDb;
  TSqliteStmt FInsert;
};

// A new review table at a location: a directory (a new DIR/tomeview.db, built
// as TNewTable builds it) or a server location (a new table "tomeview" on the
// server, built in one transaction). Records go in by Add; nothing is visible
// under the table's name before Publish, and a collection not published leaves
// nothing behind. Every failure throws std::runtime_error with a message naming
// the table (a server location masked).
class TNewCollection {
public:
  // Checks the location (a directory as NewTablePath does; on a server, that
  // no table of the name exists) and starts the table.
  TNewCollection(const std::string &location, const char *purpose);
  ~TNewCollection();
  TNewCollection(const TNewCollection &) = delete;
  TNewCollection &operator=(const TNewCollection &) = delete;

  // Adds a record, values in the order of ReviewFields.
  void Add(const TRecordValues &values);
  // Completes the table and makes it visible under its name.
  void Publish();
  // Where the table is, as it may be shown.
  std::string Target() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

} // namespace tome
