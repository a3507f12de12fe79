#include "SqliteEngine.h"

#include "SqliteStmt.h"
#include "detail/TableLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lp {

namespace {

[[noreturn]] void Fail(const std::string &path, const std::string &what) {
  throw EDBEngineError(String::fromStdString("Table '" + path + "': " + what));
}

// Identifiers reach SQL text only after this check, so no name (even one read
// back from a foreign file) can change what a statement does.
bool IsPlainIdentifier(const std::string &s) {
  if (s.empty() || s.size() > 64) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string Quoted(const std::string &identifier) {
  return "\"" + identifier + "\"";
}

// The size of a declared type such as "VARCHAR(64)": the whole number between
// the parentheses, 1 to INT_MAX; 0 when the type declares none; -1 when what
// stands there is not such a number.
int DeclaredSize(const std::string &declared) {
  std::size_t open = declared.find('(');
  if (open == std::string::npos) return 0;
  std::size_t close = declared.find(')', open);
  if (close == std::string::npos) return -1;
  const char *first = declared.data() + open + 1, *last = declared.data() + close;
  int size = 0;
  auto [end, error] = std::from_chars(first, last, size);
  if (error != std::errc() || end != last || size < 1) return -1;
  return size;
}

// Maps a declared column type to a field type by its first word (see SqliteEngine.h).
TFieldDef DefFromDeclaredType(const std::string &name, std::string declared, bool notNull) {
  std::transform(declared.begin(), declared.end(), declared.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  TFieldDef def;
  def.Name = name;
  def.Required = notNull;
  auto startsWith = [&](const char *word) {
    std::size_t n = std::strlen(word);
    return declared.compare(0, n, word) == 0 &&
           (declared.size() == n || declared[n] == ' ' || declared[n] == '(');
  };
  if (startsWith("SMALLINT")) {
    def.DataType = ftSmallint;
  } else if (startsWith("VARCHAR") || startsWith("CHAR")) {
    def.DataType = ftString;
    def.Size = DeclaredSize(declared);
  } else if (startsWith("CURRENCY")) {
    def.DataType = ftCurrency;
  } else if (startsWith("MEMO")) {
    def.DataType = ftMemo;
  } else if (startsWith("GRAPHIC")) {
    def.DataType = ftGraphic;
  }
  return def;
}

// The count table's statements, each with the name of the object it makes.
struct TCountStatement {
  std::string Name, Sql;
};
std::vector<TCountStatement> CountStatements(const std::string &table, const std::string &key) {
  const std::string count = table + "_count";
  return {
      {count, "CREATE TABLE " + count + " (records INTEGER NOT NULL)"},
      {count + "_insert", "CREATE TRIGGER " + count + "_insert AFTER INSERT ON " + table +
                              " BEGIN UPDATE " + count + " SET records = records + 1; END"},
      {count + "_delete", "CREATE TRIGGER " + count + "_delete AFTER DELETE ON " + table +
                              " BEGIN UPDATE " + count + " SET records = records - 1; END"},
      {count + "_no_replace",
       "CREATE TRIGGER " + count + "_no_replace BEFORE INSERT ON " + table +
           " WHEN EXISTS (SELECT 1 FROM " + table + " WHERE " + key + " = NEW." + key +
           ") BEGIN SELECT RAISE(ABORT, 'a record with this " + key + " exists'); END"},
      {count + "_keep_key", "CREATE TRIGGER " + count + "_keep_key BEFORE UPDATE OF " + key +
                                " ON " + table + " WHEN NEW." + key + " IS NOT OLD." + key +
                                " BEGIN SELECT RAISE(ABORT, 'a record keeps its " + key +
                                "'); END"},
  };
}

class TSqliteCursor final : public TDbCursor {
public:
  TSqliteCursor(std::string path, bool exclusive, bool readOnly)
      : FPath(std::move(path)), FExclusive(exclusive), FReadOnly(readOnly) {
    // The lock comes first: a refused open must not even let SQLite look at the
    // file, nor open a descriptor of it that would drop this process's locks.
    try {
      FLock = lp::detail::TTableLock::Acquire(FPath, exclusive);
    } catch (const std::runtime_error &e) {
      Fail(FPath, e.what());
    }
    try {
      CheckJournal();
      OpenConnection();
    } catch (...) {
      Close();
      throw;
    }
  }

  ~TSqliteCursor() override { Close(); }

  const std::vector<TFieldDef> &FieldDefs() const override { return FDefs; }
  TCursorProps GetCursorProps() override { return TCursorProps{nkSequence}; }
  std::int64_t RecordCount() override { return FCount; }

  bool MoveTo(std::int64_t index) override {
    if (index < 0 || index >= FCount || !EnsureLoaded(index)) return false;
    FIndex = index;
    return true;
  }
  std::int64_t Index() const override { return FIndex; }
  TBookmark Bookmark() const override { return FIndex >= 0 ? FRowIds[FIndex] : 0; }
  bool MoveToBookmark(TBookmark bookmark) override {
    // Past the loaded part of the order, load on until the rowid is reached.
    while (!FAllLoaded && (FRowIds.empty() || FRowIds.back() < bookmark))
      LoadMore(static_cast<std::int64_t>(FRowIds.size()) + 1);
    auto it = std::lower_bound(FRowIds.begin(), FRowIds.end(), bookmark);
    if (it == FRowIds.end() || *it != bookmark) return false;
    FIndex = it - FRowIds.begin();
    return true;
  }

  TRecordProps GetRecordProps() override {
    RequireRecord();
    TRecordProps props;
    props.SeqNum = static_cast<std::int32_t>(FIndex + 1);
    props.PhyRecNum = static_cast<std::int32_t>(FRowIds[FIndex]);
    return props;
  }

  TRecordValues ReadRecord() override {
    RequireRecord();
    TSqliteStmt::TReset reset(FSelect);
    FSelect.BindInt64(1, FRowIds[FIndex]);
    int rc = FSelect.Step();
    if (rc != SQLITE_ROW)
      Fail(FPath, rc == SQLITE_DONE ? "the current record no longer exists" : Message());
    TRecordValues values(FDefs.size());
    for (std::size_t i = 0; i < FDefs.size(); ++i)
      values[i] = FSelect.ColumnValue(static_cast<int>(i), FDefs[i].DataType);
    return values;
  }

  // Whatever may fail is read before the write: once a write has committed,
  // the cursor only moves in memory, so a write never reports a failure after
  // it landed (a caller would retry it and store the record twice).
  void AppendRecord(const TRecordValues &values) override {
    RequireWritable();
    // The new record goes in the loaded order, so the order is loaded whole
    // first (once per open: 8 bytes a record).
    EnsureLoaded(FCount);
    TSqliteStmt::TReset reset(FInsert);
    BindValues(FInsert, values);
    RunInTransaction(FInsert);
    const TBookmark added = sqlite3_last_insert_rowid(FDb);
    ++FCount;
    // Rowids only grow (AUTOINCREMENT), but a table without it may reuse one.
    FRowIds.insert(std::upper_bound(FRowIds.begin(), FRowIds.end(), added), added);
    MoveToBookmark(added);
  }

  void ModifyRecord(const TRecordValues &values, const TFieldMask &changed) override {
    RequireWritable();
    RequireRecord();
    if (values.size() != FDefs.size() || changed.size() != FDefs.size())
      Fail(FPath, "the record does not match the table");
    if (std::find(changed.begin(), changed.end(), true) == changed.end()) return;
    TSqliteStmt &update = UpdateStatement(changed);
    TSqliteStmt::TReset reset(update);
    int parameter = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
      if (changed[i]) update.BindValue(++parameter, values[i], FDefs[i].DataType);
    update.BindInt64(parameter + 1, FRowIds[FIndex]);
    RunInTransaction(update);
  }

  void DeleteRecord() override {
    RequireWritable();
    RequireRecord();
    EnsureLoaded(FIndex + 1); // the record that takes the deleted one's place
    TSqliteStmt::TReset reset(FDelete);
    FDelete.BindInt64(1, FRowIds[FIndex]);
    RunInTransaction(FDelete);
    FRowIds.erase(FRowIds.begin() + FIndex);
    --FCount;
    if (FIndex >= FCount) FIndex = FCount - 1;
    if (FIndex >= static_cast<std::int64_t>(FRowIds.size()))
      FIndex = static_cast<std::int64_t>(FRowIds.size()) - 1;
  }

  // The count is taken before anything is dropped, and the old order is put
  // back when re-reading fails, so a failing Refresh leaves the cursor as it was.
  void Refresh() override {
    const std::int64_t count = CountRecords();
    const TBookmark current = FIndex >= 0 ? FRowIds[FIndex] : 0;
    const std::int64_t oldIndex = FIndex;
    std::vector<TBookmark> oldRowIds = std::move(FRowIds);
    const std::int64_t oldCount = FCount;
    const bool oldAllLoaded = FAllLoaded;
    try {
      StartOrder(count);
      FIndex = -1;
      if (oldIndex < 0 || !MoveToBookmark(current))
        if (!MoveTo(std::min<std::int64_t>(std::max<std::int64_t>(oldIndex, 0), FCount - 1)))
          FIndex = -1;
    } catch (...) {
      FRowIds = std::move(oldRowIds);
      FCount = oldCount;
      FAllLoaded = oldAllLoaded;
      FIndex = oldIndex;
      throw;
    }
  }

private:
  std::string Message() const {
    if (!FDb) return "out of memory";
    // A write was cut off (the program was killed during a post): SQLite must
    // roll it back before anyone reads, which a read-only open may not do.
    if (sqlite3_extended_errcode(FDb) == SQLITE_READONLY_ROLLBACK)
      return "an interrupted write must be rolled back first; open the table once for "
             "editing to recover it";
    return sqlite3_errmsg(FDb);
  }

  void RequireRecord() const {
    if (FIndex < 0) Fail(FPath, "there is no current record");
  }
  void RequireWritable() const {
    if (FReadOnly) Fail(FPath, "the table is open read-only");
  }

  // What the file's header and its surroundings allow before SQLite opens it.
  // A table in write-ahead-log mode: SQLite would quietly switch it to a
  // rollback journal at the editor's first statement (the file changes with no
  // post), and would refuse a read-only exclusive open ("disk I/O error"). The
  // editor refuses it; a read-only open reads the file as it stands, which is
  // the whole table once no log with pending changes lies beside it. An editor
  // also needs the directory: the journal of every post is written there.
  void CheckJournal() {
    unsigned char header[20] = {};
    const bool wal = ::pread(FLock.Fd(), header, sizeof header, 0) == sizeof header &&
                     (header[18] == 2 || header[19] == 2);
    const std::string convert = "; switch it to a rollback journal first (sqlite3 '" + FPath +
                                "' 'PRAGMA journal_mode=DELETE')";
    if (wal && !FReadOnly)
      Fail(FPath, "the table keeps a write-ahead log, which this program does not write; open "
                  "it read-only" +
                      convert);
    if (wal) {
      struct stat log {};
      if (::stat((FPath + "-wal").c_str(), &log) == 0 && log.st_size > 0)
        Fail(FPath, "its write-ahead log ('" + FPath +
                        "-wal') holds changes not yet written "
                        "into the table" +
                        convert);
      FImmutable = true;
    }
    if (!FReadOnly) {
      std::size_t slash = FPath.find_last_of('/');
      std::string directory = slash == std::string::npos ? "." : FPath.substr(0, slash + 1);
      if (::access(directory.c_str(), W_OK | X_OK) != 0)
        Fail(FPath, "the directory '" + directory +
                        "' is write-protected, and editing writes "
                        "the table's journal there; the table can be opened read-only only");
    }
  }

  // The name SQLite opens: the path, or for a table read as it stands, a URI
  // that tells SQLite the file cannot change (no locks, no companion files).
  std::string OpenName() const {
    if (!FImmutable) return FPath;
    std::string uri = "file:";
    bool leading = true;
    for (char c : FPath) {
      if (c == '/' && leading && uri.size() > 5) continue; // "//x" would name a host
      leading = c == '/' && leading;
      if (c == '%' || c == '?' || c == '#') {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
        uri += escaped;
      } else {
        uri += c;
      }
    }
    return uri + "?immutable=1";
  }

  void OpenConnection() {
    int flags = (FReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (FImmutable) flags |= SQLITE_OPEN_URI;
    if (sqlite3_open_v2(OpenName().c_str(), &FDb, flags, nullptr) != SQLITE_OK)
      Fail(FPath, "cannot open the database: " + Message());
    sqlite3_extended_result_codes(FDb, 1);
    // SQLite quietly opens a write-protected file read-only; the editor would then
    // only learn it when a post fails, with the user's edit in hand.
    if (!FReadOnly && sqlite3_db_readonly(FDb, "main") == 1)
      Fail(FPath, "the file is write-protected; it can be opened read-only only");
    if (!FReadOnly) {
      Exec("PRAGMA journal_mode=DELETE");
      Exec("PRAGMA synchronous=FULL");
    }
    // An exclusive open also keeps SQLite's own lock from the first read on (no
    // write needed, so read-only opens stay read-only): programs that ignore
    // flock cannot write behind our back, and SQLite no longer locks, unlocks and
    // re-checks the file around every statement. While the table is open the
    // journal file stays, emptied, between posts; it goes when the table closes.
    if (FExclusive) Exec("PRAGMA locking_mode=EXCLUSIVE");
    ReadSchema();
    ResetOrder();
    FIndex = -1;
    MoveTo(0);
  }

  void Exec(const char *sql) {
    std::string error = SqliteExec(FDb, sql);
    if (!error.empty()) Fail(FPath, error);
  }

  void ReadSchema() {
    std::string base = FPath.substr(FPath.find_last_of('/') + 1);
    FTable = base.substr(0, base.find('.'));
    if (!IsPlainIdentifier(FTable))
      Fail(FPath, "the file name does not name a table ('" + FTable + "')");

    TSqliteStmt info(FDb, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    if (!info) Fail(FPath, "cannot read the table's structure: " + Message());
    info.BindText(1, FTable);
    std::string keyColumn;
    int rc;
    while ((rc = info.Step()) == SQLITE_ROW) {
      std::string name = info.ColumnText(0), type = info.ColumnText(1);
      bool notNull = info.ColumnInt64(2) != 0, key = info.ColumnInt64(3) != 0;
      if (!IsPlainIdentifier(name)) Fail(FPath, "unsupported column name '" + name + "'");
      std::string upper = type;
      std::transform(upper.begin(), upper.end(), upper.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      if (key && upper == "INTEGER") { // the rowid, not a field
        keyColumn = name;
        continue;
      }
      TFieldDef def = DefFromDeclaredType(name, type, notNull);
      if (def.DataType == ftUnknown)
        Fail(FPath, "column '" + name + "' has an unsupported type '" + type + "'");
      if (def.Size < 0)
        Fail(FPath, "column '" + name + "' declares the type '" + type +
                        "', whose size is not a whole number from 1 to " + std::to_string(INT_MAX));
      FDefs.push_back(def);
    }
    if (rc != SQLITE_DONE) Fail(FPath, "cannot read the table's structure: " + Message());
    if (FDefs.empty()) Fail(FPath, "the file holds no table named '" + FTable + "'");

    std::string columns, placeholders;
    for (std::size_t i = 0; i < FDefs.size(); ++i) {
      std::string sep = i ? ", " : "";
      columns += sep + Quoted(FDefs[i].Name);
      placeholders += sep + "?" + std::to_string(i + 1);
    }
    std::string table = Quoted(FTable);
    Prepare(FSelect, "SELECT " + columns + " FROM " + table + " WHERE rowid = ?1");
    Prepare(FCountRows, "SELECT count(*) FROM " + table);
    FKeyColumn = keyColumn;
    Prepare(FOrder, "SELECT rowid FROM " + table + " ORDER BY rowid LIMIT ?1");
    Prepare(FOrderAfter,
            "SELECT rowid FROM " + table + " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
    if (!FReadOnly) {
      Prepare(FInsert, "INSERT INTO " + table + " (" + columns + ") VALUES (" + placeholders + ")");
      Prepare(FDelete, "DELETE FROM " + table + " WHERE rowid = ?1");
      Prepare(FBegin, "BEGIN IMMEDIATE");
      Prepare(FCommit, "COMMIT");
      Prepare(FRollback, "ROLLBACK");
    }
  }

  // The UPDATE of just the marked columns, made on first use and kept: a post
  // rewrites only what was changed, so a value another program stored in a form
  // the field cannot hold stays as it is unless the user replaces it.
  TSqliteStmt &UpdateStatement(const TFieldMask &changed) {
    auto found = FUpdates.find(changed);
    if (found != FUpdates.end()) return found->second;
    std::string assignments;
    int parameter = 0;
    for (std::size_t i = 0; i < FDefs.size(); ++i) {
      if (!changed[i]) continue;
      if (parameter++) assignments += ", ";
      assignments += Quoted(FDefs[i].Name) + " = ?" + std::to_string(parameter);
    }
    TSqliteStmt stmt;
    Prepare(stmt, "UPDATE " + Quoted(FTable) + " SET " + assignments + " WHERE rowid = ?" +
                      std::to_string(parameter + 1));
    return FUpdates.emplace(changed, std::move(stmt)).first->second;
  }

  void Prepare(TSqliteStmt &stmt, const std::string &sql) {
    stmt = TSqliteStmt(FDb, sql);
    if (!stmt) Fail(FPath, Message());
  }

  // The table's order is loaded as far as it is used, not at the open: the
  // first display needs only the count and the first record, and loading the
  // rowids of a million records would cost more than the rest of a start.
  // FRowIds holds a prefix of the order; FCount counts the whole table.
  void ResetOrder() { StartOrder(CountRecords()); }

  // The number of records in the table now: the one the file keeps when it
  // keeps one that can be trusted, else counted (at a million records a cold
  // read of the whole order index, some hundreds of milliseconds). Changes
  // nothing.
  std::int64_t CountRecords() {
    if (const std::int64_t kept = KeptCount(); kept > 0) return kept;
    TSqliteStmt::TReset reset(FCountRows);
    if (FCountRows.Step() != SQLITE_ROW) Fail(FPath, Message());
    return FCountRows.ColumnInt64(0);
  }

  // The count the file keeps (SqliteRecordCountSchema), or -1 when it keeps
  // none this open may trust: a statement missing or changed, another trigger
  // that writes the count, not exactly one row of a whole number. A kept 0 is
  // counted all the same: on an empty table that costs nothing, and a wrong 0
  // would hide every record.
  std::int64_t KeptCount() {
    if (FKeyColumn.empty()) return -1;
    const std::vector<TCountStatement> statements = CountStatements(FTable, FKeyColumn);
    TSqliteStmt sql(FDb, "SELECT sql FROM sqlite_schema WHERE name = ?1");
    if (!sql) return -1;
    std::string names;
    for (const TCountStatement &statement : statements) {
      TSqliteStmt::TReset reset(sql);
      sql.BindText(1, statement.Name);
      if (sql.Step() != SQLITE_ROW || sql.ColumnText(0) != statement.Sql) return -1;
      names += (names.empty() ? "'" : ", '") + statement.Name + "'";
    }
    // Names reach the text only as plain identifiers (checked at ReadSchema).
    TSqliteStmt others(FDb, "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name "
                            "NOT IN (" +
                                names + ") AND instr(lower(sql), lower(?1)) > 0");
    if (!others) return -1;
    others.BindText(1, statements.front().Name);
    if (others.Step() != SQLITE_ROW || others.ColumnInt64(0) != 0) return -1;
    TSqliteStmt rows(FDb, "SELECT records, typeof(records) FROM " +
                              Quoted(statements.front().Name) + " LIMIT 2");
    if (!rows || rows.Step() != SQLITE_ROW || rows.ColumnText(1) != "integer") return -1;
    const std::int64_t kept = rows.ColumnInt64(0);
    if (rows.Step() != SQLITE_DONE) return -1;
    return kept;
  }

  // Forgets the loaded order; the table holds `count` records.
  void StartOrder(std::int64_t count) {
    FRowIds.clear();
    FCount = count;
    FAllLoaded = FCount == 0;
  }

  // Loads the order up to `index`; false when the table has no such record.
  bool EnsureLoaded(std::int64_t index) {
    while (static_cast<std::int64_t>(FRowIds.size()) <= index && !FAllLoaded) LoadMore(index + 1);
    return static_cast<std::int64_t>(FRowIds.size()) > index;
  }

  // Loads at least up to `wanted` rowids (never past the count), in chunks
  // that double, so walking the whole table costs O(n) statements' worth.
  void LoadMore(std::int64_t wanted) {
    const std::int64_t have = static_cast<std::int64_t>(FRowIds.size());
    std::int64_t chunk = std::max<std::int64_t>({wanted - have, have, 1024});
    chunk = std::min(chunk, FCount - have);
    if (chunk <= 0) {
      FAllLoaded = true;
      return;
    }
    if (wanted >= FCount) FRowIds.reserve(static_cast<std::size_t>(FCount));
    TSqliteStmt &stmt = FRowIds.empty() ? FOrder : FOrderAfter;
    TSqliteStmt::TReset reset(stmt);
    if (FRowIds.empty()) {
      stmt.BindInt64(1, chunk);
    } else {
      stmt.BindInt64(1, FRowIds.back());
      stmt.BindInt64(2, chunk);
    }
    // Read aside first: a failing step leaves the loaded order as it was.
    std::vector<TBookmark> more;
    more.reserve(static_cast<std::size_t>(std::min<std::int64_t>(chunk, 1 << 16)));
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) more.push_back(stmt.ColumnInt64(0));
    if (rc != SQLITE_DONE) Fail(FPath, Message());
    const auto loaded = static_cast<std::int64_t>(more.size());
    FRowIds.insert(FRowIds.end(), more.begin(), more.end());
    // The end of the table; fewer rows than counted means the count was stale.
    if (loaded < chunk || static_cast<std::int64_t>(FRowIds.size()) >= FCount) {
      FAllLoaded = true;
      FCount = static_cast<std::int64_t>(FRowIds.size());
    }
  }

  void ScanFields(const std::vector<int> &fields, const TFieldsVisitor &visit) override {
    std::string columns;
    for (int field : fields) {
      if (field < 0 || field >= static_cast<int>(FDefs.size()))
        Fail(FPath, "no field number " + std::to_string(field));
      columns += ", " + Quoted(FDefs[static_cast<std::size_t>(field)].Name);
    }
    // Built from checked column names only. The walk follows rowid order, which
    // is the cursor's order; rows past the count the cursor knows are left out.
    TSqliteStmt scan;
    Prepare(scan, "SELECT rowid" + columns + " FROM " + Quoted(FTable) + " ORDER BY rowid");
    TRecordValues values(fields.size());
    std::int64_t index = 0;
    for (; index < FCount; ++index) {
      const int rc = scan.Step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(FPath, Message());
      for (std::size_t k = 0; k < fields.size(); ++k)
        values[k] = scan.ColumnValue(static_cast<int>(k) + 1,
                                     FDefs[static_cast<std::size_t>(fields[k])].DataType);
      if (!visit(index, values)) return;
    }
  }

  void BindValues(TSqliteStmt &stmt, const TRecordValues &values) {
    if (values.size() != FDefs.size()) Fail(FPath, "the record does not match the table");
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int rc = stmt.BindValue(static_cast<int>(i) + 1, values[i], FDefs[i].DataType);
      if (rc != SQLITE_OK)
        Fail(FPath, "the record was not saved: field " + FDefs[i].Name + ": " + sqlite3_errstr(rc));
    }
  }

  // One write statement inside its own transaction; on failure the transaction is
  // rolled back and the table is as it was.
  void RunInTransaction(TSqliteStmt &write) {
    TSqliteStmt::TReset resetBegin(FBegin), resetCommit(FCommit);
    if (FBegin.Step() != SQLITE_DONE) Fail(FPath, "cannot start a transaction: " + Message());
    int rc = write.Step();
    if (rc == SQLITE_DONE) rc = FCommit.Step();
    if (rc != SQLITE_DONE) {
      std::string text = Message();
      TSqliteStmt::TReset resetRollback(FRollback);
      FRollback.Step();
      Fail(FPath, "the record was not saved: " + text);
    }
  }

  void Close() {
    for (TSqliteStmt *stmt : {&FSelect, &FCountRows, &FOrder, &FOrderAfter, &FInsert, &FDelete,
                              &FBegin, &FCommit, &FRollback})
      *stmt = TSqliteStmt();
    FUpdates.clear();
    if (FDb) sqlite3_close_v2(FDb);
    FDb = nullptr;
    // Only after the connection: closing the file's last descriptor of ours
    // drops SQLite's locks on it.
    FLock.Release();
  }

  std::string FPath;
  bool FExclusive;
  bool FReadOnly;
  bool FImmutable = false;      // read as it stands: a read-only open of a write-ahead-log table
  lp::detail::TTableLock FLock; // this process's hold on the file, and the flock
  sqlite3 *FDb = nullptr;
  std::string FTable;
  std::string FKeyColumn; // the INTEGER PRIMARY KEY column, when the table has one
  std::vector<TFieldDef> FDefs;
  std::vector<TBookmark> FRowIds; // the loaded prefix of the table's order (rowids)
  std::int64_t FCount = 0;        // records in the table
  bool FAllLoaded = false;        // FRowIds holds the whole order
  std::int64_t FIndex = -1;
  TSqliteStmt FSelect, FCountRows, FOrder, FOrderAfter, FInsert, FDelete, FBegin, FCommit,
      FRollback;
  std::map<TFieldMask, TSqliteStmt> FUpdates; // by the columns they write
};

} // namespace

std::string DbJoinPath(const std::string &directory, const std::string &name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::string SqliteRecordCountSchema(const std::string &table, const std::string &keyColumn) {
  std::string sql;
  for (const TCountStatement &statement : CountStatements(table, keyColumn))
    sql += statement.Sql + ";\n";
  return sql;
}

std::unique_ptr<TDbCursor> TSqliteEngine::OpenTable(const std::string &directory,
                                                    const std::string &tableName, bool exclusive,
                                                    bool readOnly) {
  return std::make_unique<TSqliteCursor>(DbJoinPath(directory, tableName), exclusive, readOnly);
}

TDbEngine &SqliteEngine() {
  static TSqliteEngine engine;
  return engine;
}

} // namespace lp
