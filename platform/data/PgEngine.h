// The database engine over a PostgreSQL server, for a collection that a team
// shares.
//
// A location is a libpq connection URI ("postgresql://host/dbname?...", also
// "postgres://", with every parameter libpq knows: service, sslmode, ...). The
// table `name` of OpenTable's "name.db" is the server table `name` in the
// connection's search path. Its columns are the fields, read from the
// catalogue: smallint, varchar(n), and the domains `currency` (a finite double
// precision), `memo` (text) and `graphic` (bytea) that PgCreateTable defines;
// NOT NULL marks a required field. A single-column integer primary key is the
// record's identity and not a field; the table's order is that key's order.
//
// Sharing: any number of clients open one table at once, readers and editors
// alike; "exclusive" has no meaning on a server and is ignored. A post is one
// statement in its own transaction, so it lands whole or not at all. No update
// is lost: a record is written only when it still is the version that the
// cursor last read (the row's transaction id, xmin); otherwise the write is
// refused with a message saying that another user changed (or deleted) the
// record, and nothing is written. A read-only open runs its session with
// read-only transactions; an editor open is refused when the role may not
// insert, update and delete in the table.
//
// The connection: a statement that finds the connection broken (server
// stopped, network gone) fails with a message saying so; the next operation
// reconnects once. Messages never carry a password: locations are shown through
// MaskedLocation, and libpq's own messages do not repeat it.
//
// Changes by others: every table that PgCreateTable makes notifies its
// listeners after each statement that changed it; an open cursor listens, and
// ChangeSocket/TakeChanges let a program learn of such changes without
// polling.
#pragma once

#include "HeaderBegin.h"

#include "DbEngine.h"

#include <string>
#include <vector>

namespace lp {

// True when `location` names a database server (a "postgresql://" or
// "postgres://" URI) rather than a directory.
bool IsServerLocation(const std::string &location);

// The location as it may be shown (captions, messages, logs): a password in the
// URI's user part or in a "password" parameter is replaced by "****". A
// location with no password comes back unchanged.
std::string MaskedLocation(const std::string &location);

// Overwrites, in place, each password character of a location given as a
// program argument with '*', so that process listings (ps, /proc/PID/cmdline)
// do not show it. Copy the argument first; other arguments are left alone.
void HidePasswordInArgument(char *argument);

// The PostgreSQL engine. OpenTable's `directory` is the connection URI. The
// cursor it returns is a TPgCursor (see below).
class TPgEngine : public TDbEngine {
public:
  // See TDbEngine::OpenTable and the header comment. Messages name the table
  // and the masked location. `exclusive` is ignored.
  std::unique_ptr<TDbCursor> OpenTable(const std::string &directory, const std::string &tableName,
                                       bool exclusive, bool readOnly) override;
};

// A cursor on a server table: a TDbCursor that also tells of changes that other
// clients made.
class TPgCursor : public TDbCursor {
public:
  // The connection's socket, to wait on for notifications of changes by
  // others (readable when one may have arrived); -1 while disconnected.
  virtual int ChangeSocket() const = 0;
  // Reads what arrived on the socket; true when another client changed the
  // table since the last call (the caller then refreshes). Never throws.
  virtual bool TakeChanges() = 0;
};

// The process-wide PostgreSQL engine. Lives for the whole program.
TDbEngine &PgEngine();

// A new table on the server while it is being filled: the table, the domains
// it needs, checks that refuse what the field layer refuses (text over its size
// or empty, amounts that are not finite, empty memos and pictures) and the
// trigger that notifies open cursors of changes are made in one transaction,
// and the records stream in by the server's bulk copy in that same
// transaction. Nothing is visible to others before Commit, and nothing is left
// when the writer dies uncommitted (or the program is killed): a table is
// there whole or not at all. The table gets an identity column `RecId` that
// keeps the order of insertion.
class TPgTableWriter {
public:
  // Connects and creates the table `table` (a plain identifier) with these
  // fields. Throws std::runtime_error with a message naming the table and the
  // masked location when the table exists already or cannot be made.
  TPgTableWriter(const std::string &location, const std::string &table,
                 const std::vector<TFieldDef> &fields);
  // Rolls back unless committed.
  ~TPgTableWriter();
  TPgTableWriter(const TPgTableWriter &) = delete;
  TPgTableWriter &operator=(const TPgTableWriter &) = delete;

  // Adds one record, values in the order of the fields. A value the server
  // refuses makes Commit fail (the bulk copy checks at its end), naming the
  // server's reason. Throws when the connection is lost.
  void Add(const TRecordValues &values);
  // Ends the copy and commits; the table is then there with every record.
  // Throws std::runtime_error when the server refuses (nothing is left).
  void Commit();

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Creates the empty table `table` at `location`: a TPgTableWriter committed
// with no record. Throws as its constructor does.
void PgCreateTable(const std::string &location, const std::string &table,
                   const std::vector<TFieldDef> &fields);

} // namespace lp

#include "HeaderEnd.h"
