// The review table file: its name, its schema, and building a new one.
#pragma once

#include "DbEngine.h"
#include "SqliteStmt.h"

#include <sqlite3.h>
#include <string>

using namespace lp;

namespace tome {

// The table file's name; the table inside it is called "tomeview".
inline constexpr const char *kTableFile = "tomeview.db";

// The path of the table file a new table in DIR gets. Throws
// std::runtime_error when DIR is not a directory ("'DIR' is not a directory")
// or already holds the table file ("'PATH' already exists; not overwritten").
std::string NewTablePath(const std::string &directory);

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
  // Throws with SQLite's current message about the table.
  [[noreturn]] void Fail() const;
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
  // Throws std::runtime_error with SQLite's message when the table refuses the
  // record (a broken CHECK, for one); the record is then not written.
  void Add(const TRecordValues &values);

private:
  sqlite3 *FDb;
  TSqliteStmt FInsert;
};

} // namespace tome
