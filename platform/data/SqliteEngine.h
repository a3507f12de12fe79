// The database engine over SQLite files.
//
// A table is an SQLite file; the file `name.db` holds one table called `name`
// whose columns are the fields. The column's declared type names the field type
// by its first word: SMALLINT, VARCHAR(n), CURRENCY, MEMO, GRAPHIC (a second word
// such as DOUBLE/TEXT/BLOB may follow to give SQLite the right affinity); a
// NOT NULL column is a required field. An INTEGER PRIMARY KEY column, if present,
// is the record's identity and not a field. The table's order is the rowid order
// (insertion order when the key is AUTOINCREMENT); the engine keeps sequence
// numbers (numbering kind 1): a record's number is its position in that order
// counted from 1, and its physical number is its rowid. The ordered rowid list
// (8 bytes a record) is loaded as far as the cursor moves. Give the table a
// narrow index on its key column and SQLite lists (and counts) from the index
// instead of walking every row. The number of records is read from the file
// when the file keeps it (SqliteRecordCountSchema below), else counted, which
// at a million records costs a read of the whole index.
//
// Locking: besides SQLite's own locks (which let any number of readers in), every
// open takes an advisory flock(2) on the file: exclusive opens LOCK_EX, shared
// opens LOCK_SH, both without waiting. So a second exclusive open of the same
// file, in any mode and any process, fails at once with a clear message and
// touches nothing. The lock is held on a descriptor of its own that is closed
// only after SQLite's connection, because closing a descriptor drops the
// process's POSIX locks that SQLite holds on the same file; for the same reason
// a process-wide lock table (detail/TableLock.h) refuses a second open of a
// file within the process before it opens the file at all. Exclusive opens also
// put SQLite in exclusive locking mode: its own lock is then held from the first
// read to the close, which keeps out programs that ignore flock and spares the
// lock/unlock/re-check around every statement (a step costs a few microseconds).
//
// Writes: rollback journal with synchronous=FULL, one transaction per post, so a
// killed program loses at most the record it had not posted and leaves no WAL
// companion files. Read-only opens use SQLITE_OPEN_READONLY and never write.
#pragma once

#include "HeaderBegin.h"

#include "DbEngine.h"

namespace lp {

class TSqliteEngine : public TDbEngine {
public:
  // See TDbEngine::OpenTable. Messages name the table file's path.
  std::unique_ptr<TDbCursor> OpenTable(const std::string &directory, const std::string &tableName,
                                       bool exclusive, bool readOnly) override;
};

// The process-wide SQLite engine, the default engine of every TTable. Lives for
// the whole program; never null.
TDbEngine &SqliteEngine();

// The statements that make a file keep the number of records of `table`, whose
// INTEGER PRIMARY KEY column is `keyColumn` (both plain identifiers): a table
// "<table>_count" with one column `records`, and triggers that keep it in the
// same transaction as every insert and delete, whichever program writes. Two
// more triggers refuse an insert or a key change that would replace a record
// by its key, since a replace deletes without running delete triggers.
// Statements are separated by ";\n"; run them on a new table, then insert
// the one row: INSERT INTO <table>_count (records) SELECT count(*) FROM <table>.
// An open trusts the kept number only when every one of these statements
// stands in the file word for word and no other trigger names the count
// table; any other file (an earlier one, one made by another program, one
// whose triggers were dropped) is counted at open.
std::string SqliteRecordCountSchema(const std::string &table, const std::string &keyColumn);

// Joins a directory and a file name: "dir" + "/" + "name" unless the directory is
// empty or already ends in '/'.
std::string DbJoinPath(const std::string &directory, const std::string &name);

} // namespace lp

#include "HeaderEnd.h"
