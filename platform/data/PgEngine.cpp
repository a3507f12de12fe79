#include "PgEngine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <stdexcept>

namespace lp {

namespace {

struct TResultFree {
  void operator()(PGresult *r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TResultFree>;

// Type oids of the built-in types the engine binds and reads.
enum : Oid { oidBytea = 17, oidInt8 = 20, oidInt2 = 21, oidText = 25, oidFloat8 = 701 };

bool IsPlainIdentifier(const std::string &s) {
  if (s.empty() || s.size() > 63) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

std::string Quoted(const std::string &identifier) {
  return "\"" + identifier + "\"";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The password a location carries, if any, as libpq reads it; "" when none or
// when the location does not parse.
std::string PasswordOf(const std::string &location) {
  char *error = nullptr;
  PQconninfoOption *options = PQconninfoParse(location.c_str(), &error);
  PQfreemem(error);
  std::string password;
  for (PQconninfoOption *o = options; o && o->keyword; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val) password = o->val;
  PQconninfoFree(options);
  return password;
}

// A server's or libpq's message with any trace of the password removed.
std::string Scrubbed(std::string message, const std::string &password) {
  if (password.size() >= 1)
    for (std::size_t at; (at = message.find(password)) != std::string::npos;)
      message.replace(at, password.size(), "****");
  return Trimmed(std::move(message));
}

std::int64_t ReadBigEndian(const char *data, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  // Sign-extend from the field's width.
  const int shift = 64 - 8 * bytes;
  return static_cast<std::int64_t>(value << shift) >> shift;
}

// A result's value as bytes.
std::string Text(const PGresult *result, int column, int row = 0) {
  return std::string(PQgetvalue(result, row, column),
                     static_cast<std::size_t>(PQgetlength(result, row, column)));
}

// A binary result's value as a value of a field of this kind.
TFieldValue ValueOf(const PGresult *result, int row, int column, TFieldType type) {
  if (PQgetisnull(result, row, column)) return {};
  const char *data = PQgetvalue(result, row, column);
  switch (type) {
  case ftSmallint:
    return ReadBigEndian(data, 2);
  case ftCurrency: {
    const std::uint64_t bits = static_cast<std::uint64_t>(ReadBigEndian(data, 8));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  default:
    return Text(result, column, row);
  }
}

// Parameters of one statement: values as text, pictures as binary, each with
// the type the server is told, so that no parameter is ever read as SQL.
class TParams {
public:
  void AddNull(Oid type) { Push(std::string(), type, 0, true); }
  void AddInt(std::int64_t value, Oid type = oidInt8) { Push(std::to_string(value), type, 0); }
  void AddText(std::string value) { Push(std::move(value), oidText, 0); }
  void AddValue(const TFieldValue &value, TFieldType type) {
    const Oid oid = type == ftSmallint   ? oidInt2
                    : type == ftCurrency ? oidFloat8
                    : type == ftGraphic  ? oidBytea
                                         : oidText;
    if (std::holds_alternative<std::monostate>(value)) {
      AddNull(oid);
    } else if (auto *n = std::get_if<std::int64_t>(&value)) {
      AddInt(*n, oid);
    } else if (auto *d = std::get_if<double>(&value)) {
      char text[40];
      // 17 significant digits give back the same double; the server's checks
      // refuse what is not finite.
      if (std::isnan(*d))
        std::snprintf(text, sizeof text, "NaN");
      else if (std::isinf(*d))
        std::snprintf(text, sizeof text, *d > 0 ? "Infinity" : "-Infinity");
      else
        std::snprintf(text, sizeof text, "%.17g", *d);
      Push(text, oid, 0);
    } else {
      Push(std::get<std::string>(value), oid, type == ftGraphic ? 1 : 0);
    }
  }

  int Count() const { return static_cast<int>(FValues.size()); }
  const Oid *Types() const { return FTypes.data(); }
  const int *Lengths() const { return FLengths.data(); }
  const int *Formats() const { return FFormats.data(); }
  // Pointers into the stored values; valid until the next Add.
  std::vector<const char *> Values() const {
    std::vector<const char *> values;
    for (std::size_t i = 0; i < FValues.size(); ++i)
      values.push_back(FNull[i] ? nullptr : FValues[i].data());
    return values;
  }

private:
  void Push(std::string value, Oid type, int format, bool null = false) {
    FLengths.push_back(static_cast<int>(value.size()));
    FValues.push_back(std::move(value));
    FTypes.push_back(type);
    FFormats.push_back(format);
    FNull.push_back(null);
  }
  std::vector<std::string> FValues;
  std::vector<Oid> FTypes;
  std::vector<int> FLengths, FFormats;
  std::vector<bool> FNull;
};

// One connection to the server, for one cursor or one tool call. Reconnects
// once when an operation finds it broken.
class TConnection {
public:
  TConnection(std::string location, std::string what)
      : FLocation(std::move(location)), FWhat(std::move(what)), FPassword(PasswordOf(FLocation)) {}
  ~TConnection() {
    if (FConn) PQfinish(FConn);
  }
  TConnection(const TConnection &) = delete;
  TConnection &operator=(const TConnection &) = delete;

  [[noreturn]] void Fail(const std::string &what) const {
    throw EDBEngineError(
        String::fromStdString(FWhat + " at " + MaskedLocation(FLocation) + ": " + what));
  }

  // Connects the first time and whenever the connection was found broken;
  // `setup` runs on every new connection.
  void Ensure() {
    if (FConn && PQstatus(FConn) == CONNECTION_OK) return;
    if (FConn) {
      PQreset(FConn);
    } else {
      FConn = PQconnectdb(FLocation.c_str());
      if (!FConn) Fail("out of memory");
    }
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail("cannot connect to the database server: " + LibMessage());
    PQsetNoticeProcessor(
        FConn, [](void *, const char *) {}, nullptr);
    if (FSetup) FSetup();
  }

  void OnConnect(std::function<void()> setup) { FSetup = std::move(setup); }

  PGconn *Handle() const { return FConn; }
  bool Connected() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

  // Runs one statement with binary results. Throws on any failure: a broken
  // connection says so (and the next operation reconnects); a refused
  // statement gives the server's message.
  TPgResult Run(const std::string &sql, const TParams &params = TParams(),
                const char *refused = nullptr) {
    std::vector<const char *> values = params.Values();
    TPgResult result(PQexecParams(FConn, sql.c_str(), params.Count(), params.Types(), values.data(),
                                  params.Lengths(), params.Formats(), 1));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail(std::string("the connection to the database server was lost (") + LibMessage() + ")" +
           (refused ? std::string("; ") + refused : std::string()));
    std::string message = result ? PQresultErrorMessage(result.get()) : LibMessage();
    Fail((refused ? std::string(refused) + ": " : std::string()) + Scrubbed(message, FPassword));
  }

  void Exec(const std::string &sql) { Run(sql); }

  // Runs one query whose rows come one at a time (libpq's single-row mode), so
  // that no result of any size is ever held whole; `row` gets each one-row
  // result and returns false to stop, which cancels the rest on the server.
  // Throws as Run does. The connection is ready for the next statement
  // afterwards, also when `row` throws.
  void Stream(const std::string &sql, const TParams &params,
              const std::function<bool(const PGresult *)> &row) {
    std::vector<const char *> values = params.Values();
    if (!PQsendQueryParams(FConn, sql.c_str(), params.Count(), params.Types(), values.data(),
                           params.Lengths(), params.Formats(), 1))
      Fail("the query could not be sent (" + LibMessage() + ")");
    PQsetSingleRowMode(FConn);
    bool stopped = false;
    std::string failure;
    try {
      while (TPgResult result{PQgetResult(FConn)}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (stopped || !failure.empty()) continue; // what is left of a query given up
        if (status == PGRES_SINGLE_TUPLE) {
          if (!row(result.get())) {
            stopped = true;
            Cancel();
          }
        } else if (status != PGRES_TUPLES_OK) {
          failure = Scrubbed(PQresultErrorMessage(result.get()), FPassword);
        }
      }
    } catch (...) {
      Cancel();
      while (TPgResult rest{PQgetResult(FConn)}) {
      }
      throw;
    }
    if (failure.empty()) return;
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail("the connection to the database server was lost (" + LibMessage() + ")");
    Fail(failure);
  }

  // Runs SQL text of several statements (no parameters).
  void ExecScript(const std::string &sql) {
    TPgResult result(PQexec(FConn, sql.c_str()));
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK) return;
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail("the connection to the database server was lost (" + LibMessage() + ")");
    Fail(result ? Scrubbed(PQresultErrorMessage(result.get()), FPassword) : LibMessage());
  }

  std::string LibMessage() const {
    return FConn ? Scrubbed(PQerrorMessage(FConn), FPassword) : std::string("out of memory");
  }

private:
  // Asks the server to stop the statement running on this connection; what it
  // already sent still has to be read. A statement that ended meanwhile is not
  // affected, nor is the next one: the callers read to the end first.
  void Cancel() {
    if (PGcancel *cancel = PQgetCancel(FConn)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
  }

  std::string FLocation, FWhat, FPassword;
  PGconn *FConn = nullptr;
  std::function<void()> FSetup;
};

std::string TableOf(const std::string &tableName) {
  return tableName.substr(0, tableName.find('.'));
}

// The notification channel of a table's changes.
std::string ChannelOf(const std::string &table) {
  return table + "_changes";
}

class TPgCursorImpl final : public TPgCursor {
public:
  TPgCursorImpl(const std::string &location, const std::string &tableName, bool readOnly)
      : FTable(TableOf(tableName)), FReadOnly(readOnly), FConn(location, "Table '" + FTable + "'") {
    if (!IsPlainIdentifier(FTable)) FConn.Fail("the name does not name a table");
    FConn.OnConnect([this] { SetUpSession(); });
    FConn.Ensure();
    ReadSchema();
    if (!FReadOnly) CheckMayWrite();
    ResetOrder();
    MoveTo(0);
  }

  const std::vector<TFieldDef> &FieldDefs() const override { return FDefs; }
  TCursorProps GetCursorProps() override { return TCursorProps{nkSequence}; }
  std::int64_t RecordCount() override { return FCount; }

  bool MoveTo(std::int64_t index) override {
    if (index < 0 || index >= FCount || !EnsureLoaded(index)) return false;
    FIndex = index;
    return true;
  }
  std::int64_t Index() const override { return FIndex; }
  TBookmark Bookmark() const override { return FIndex >= 0 ? FKeys[FIndex] : 0; }
  bool MoveToBookmark(TBookmark bookmark) override {
    while (!FAllLoaded && (FKeys.empty() || FKeys.back() < bookmark))
      LoadMore(static_cast<std::int64_t>(FKeys.size()) + 1);
    auto it = std::lower_bound(FKeys.begin(), FKeys.end(), bookmark);
    if (it == FKeys.end() || *it != bookmark) return false;
    FIndex = it - FKeys.begin();
    return true;
  }

  TRecordProps GetRecordProps() override {
    RequireRecord();
    TRecordProps props;
    props.SeqNum = static_cast<std::int32_t>(FIndex + 1);
    props.PhyRecNum = static_cast<std::int32_t>(FKeys[FIndex]);
    return props;
  }

  TRecordValues ReadRecord() override {
    RequireRecord();
    FConn.Ensure();
    TParams params;
    params.AddInt(FKeys[FIndex]);
    TPgResult row = FConn.Run(FSelect, params);
    if (PQntuples(row.get()) != 1)
      FConn.Fail("another user deleted this record; Refresh shows the table as it is now");
    TRecordValues values(FDefs.size());
    for (std::size_t i = 0; i < FDefs.size(); ++i)
      values[i] = ColumnValue(row.get(), static_cast<int>(i));
    FReadKey = FKeys[FIndex];
    FReadVersion = Text(row.get(), static_cast<int>(FDefs.size()));
    return values;
  }

  void AppendRecord(const TRecordValues &values) override {
    RequireWritable();
    FConn.Ensure();
    // The new record goes to the end of the order: the order is loaded first,
    // so that nothing can fail once the insert has landed (a post reported as
    // failed would be posted twice).
    while (!FAllLoaded) LoadMore(static_cast<std::int64_t>(FKeys.size()) + 1);
    TPgResult row = FConn.Run(FInsert, Bind(values), "the record was not saved");
    const TBookmark added = ReadBigEndian(PQgetvalue(row.get(), 0, 0), 8);
    ++FCount;
    if (FAllLoaded) FKeys.insert(std::upper_bound(FKeys.begin(), FKeys.end(), added), added);
    MoveToBookmark(added);
    FReadKey = added;
    FReadVersion = Text(row.get(), 1);
  }

  void ModifyRecord(const TRecordValues &values, const TFieldMask &changed) override {
    RequireWritable();
    RequireRecord();
    if (values.size() != FDefs.size() || changed.size() != FDefs.size())
      FConn.Fail("the record does not match the table");
    if (std::find(changed.begin(), changed.end(), true) == changed.end()) return;
    FConn.Ensure();
    const TBookmark key = FKeys[FIndex];
    if (FReadKey != key) ReadRecord(); // the version the caller's values stem from
    // Only the changed columns are written; the version check refuses the write
    // when anyone changed the record since it was read, whichever fields.
    std::string assignments;
    TParams params;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!changed[i]) continue;
      params.AddValue(values[i], FDefs[i].DataType);
      assignments += (assignments.empty() ? "" : ", ") + Quoted(FDefs[i].Name) + " = $" +
                     std::to_string(params.Count());
    }
    params.AddInt(key);
    params.AddText(FReadVersion);
    const std::string sql = "UPDATE " + Quoted(FTable) + " SET " + assignments + " WHERE " +
                            FKeyColumn + " = $" + std::to_string(params.Count() - 1) +
                            " AND xmin::text = $" + std::to_string(params.Count()) +
                            " RETURNING xmin::text";
    TPgResult row = FConn.Run(sql, params, "the record was not saved");
    if (PQntuples(row.get()) == 1) {
      FReadVersion = Text(row.get(), 0);
      return;
    }
    TParams keyOnly;
    keyOnly.AddInt(key);
    if (PQntuples(FConn.Run(FExists, keyOnly).get()) == 0)
      FConn.Fail("the record was not saved: another user deleted it meanwhile. Your changes "
                 "are still shown; Cancel and Refresh to see the table as it is now");
    FConn.Fail("the record was not saved: another user changed it after you started. Your "
               "changes are still shown; Cancel and Refresh to see the other version");
  }

  void DeleteRecord() override {
    RequireWritable();
    RequireRecord();
    FConn.Ensure();
    EnsureLoaded(FIndex + 1); // the record that takes the deleted one's place
    TParams params;
    params.AddInt(FKeys[FIndex]);
    // A record another user deleted first is gone either way.
    FConn.Run(FDelete, params, "the record was not deleted");
    FKeys.erase(FKeys.begin() + FIndex);
    --FCount;
    if (FIndex >= FCount) FIndex = FCount - 1;
    if (FIndex >= static_cast<std::int64_t>(FKeys.size()))
      FIndex = static_cast<std::int64_t>(FKeys.size()) - 1;
  }

  void Refresh() override {
    FConn.Ensure();
    const TBookmark current = FIndex >= 0 ? FKeys[FIndex] : 0;
    const std::int64_t oldIndex = FIndex;
    // Count first: a failure leaves the cursor as it was.
    const std::int64_t count = CountRows();
    FKeys.clear();
    FCount = count;
    FAllLoaded = count == 0;
    FIndex = -1;
    if (oldIndex < 0 || !MoveToBookmark(current))
      if (!MoveTo(std::min<std::int64_t>(std::max<std::int64_t>(oldIndex, 0), FCount - 1)))
        FIndex = -1;
  }

  // In pages of the key order inside one read-only, repeatable-read
  // transaction: one state of the table, a round trip per page rather than
  // per record.
  void ReadAll(const std::function<void(const TRecordValues &)> &visit) override {
    FConn.Ensure();
    FConn.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
      bool first = true;
      TBookmark last = 0;
      for (;;) {
        TParams params;
        if (!first) params.AddInt(last);
        params.AddInt(kPage);
        TPgResult page = FConn.Run(first ? FPageFirst : FPageAfter, params);
        const int rows = PQntuples(page.get());
        for (int r = 0; r < rows; ++r) {
          TRecordValues values(FDefs.size());
          for (std::size_t i = 0; i < FDefs.size(); ++i)
            values[i] = ColumnValue(page.get(), static_cast<int>(i), r);
          visit(values);
        }
        if (rows < kPage) break;
        last = ReadBigEndian(PQgetvalue(page.get(), rows - 1, static_cast<int>(FDefs.size())), 8);
        first = false;
      }
    } catch (...) {
      if (FConn.Connected()) TPgResult(PQexec(FConn.Handle(), "ROLLBACK"));
      throw;
    }
    FConn.Exec("COMMIT");
  }

  // One query for the whole walk, its rows streamed (TConnection::Stream): the
  // few columns asked for and never the covers, in memory one row at a time.
  // Each row gets the index its key has in the cursor's order, so that a find
  // lands where MoveTo goes: rows other users added since the cursor's last
  // refresh have no index yet and are left out, and the index of a row they
  // deleted meanwhile is passed over.
  void ScanFields(const std::vector<int> &fields, const TFieldsVisitor &visit) override {
    std::string columns;
    for (int field : fields) {
      if (field < 0 || field >= static_cast<int>(FDefs.size()))
        FConn.Fail("no field number " + std::to_string(field));
      columns += ", " + Quoted(FDefs[static_cast<std::size_t>(field)].Name);
    }
    FConn.Ensure();
    while (!FAllLoaded) LoadMore(static_cast<std::int64_t>(FKeys.size()) + 1);
    if (FKeys.empty()) return;
    TParams params;
    params.AddInt(FKeys.back());
    TRecordValues values(fields.size());
    std::size_t next = 0; // the first index whose key the walk has not passed
    // Built from checked column names only; the key comes first.
    FConn.Stream("SELECT " + FKeyColumn + "::int8" + columns + " FROM " + Quoted(FTable) +
                     " WHERE " + FKeyColumn + " <= $1 ORDER BY " + FKeyColumn,
                 params, [&](const PGresult *row) {
                   const TBookmark key = ReadBigEndian(PQgetvalue(row, 0, 0), 8);
                   while (next < FKeys.size() && FKeys[next] < key) ++next;
                   if (next == FKeys.size()) return false;
                   if (FKeys[next] != key) return true; // added by another user meanwhile
                   for (std::size_t k = 0; k < fields.size(); ++k)
                     values[k] = ValueOf(row, 0, static_cast<int>(k) + 1,
                                         FDefs[static_cast<std::size_t>(fields[k])].DataType);
                   return visit(static_cast<std::int64_t>(next++), values);
                 });
  }

  int ChangeSocket() const override { return FConn.Connected() ? PQsocket(FConn.Handle()) : -1; }

  bool TakeChanges() override {
    if (!FConn.Connected() || PQconsumeInput(FConn.Handle()) != 1) return false;
    bool changed = false;
    const int self = PQbackendPID(FConn.Handle());
    while (PGnotify *note = PQnotifies(FConn.Handle())) {
      changed = changed || note->be_pid != self;
      PQfreemem(note);
    }
    return changed;
  }

private:
  void RequireRecord() const {
    if (FIndex < 0) FConn.Fail("there is no current record");
  }
  void RequireWritable() const {
    if (FReadOnly) FConn.Fail("the table is open read-only");
  }

  void SetUpSession() {
    FConn.ExecScript((FReadOnly ? "SET default_transaction_read_only = on; " : "") +
                     std::string("LISTEN ") + Quoted(ChannelOf(FTable)));
  }

  void ReadSchema() {
    // One round trip: the columns, and on each row whether the table keeps its
    // count and whether this role may write it.
    TParams params;
    params.AddText(Quoted(FTable));
    params.AddText(Quoted(FTable + "_size") + "()");
    TPgResult columns =
        FConn.Run("SELECT a.attname, t.typname, a.attnotnull, a.atttypmod, "
                  "       coalesce(a.attnum = ANY (i.indkey) AND i.indnatts = 1, false), "
                  "       to_regprocedure($2) IS NOT NULL, "
                  "       has_table_privilege(a.attrelid, 'INSERT') AND "
                  "       has_table_privilege(a.attrelid, 'UPDATE') AND "
                  "       has_table_privilege(a.attrelid, 'DELETE') AND NOT "
                  "       current_setting('default_transaction_read_only')::bool "
                  "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                  "LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
                  "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
                  "ORDER BY a.attnum",
                  params);
    if (PQntuples(columns.get()) > 0) {
      FKeepsCount = *PQgetvalue(columns.get(), 0, 5) != 0;
      FMayWrite = *PQgetvalue(columns.get(), 0, 6) != 0;
    }
    std::string key;
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
      const std::string name = Text(columns.get(), 0, r), type = Text(columns.get(), 1, r);
      const bool notNull = *PQgetvalue(columns.get(), r, 2) != 0;
      const auto typmod = static_cast<int>(ReadBigEndian(PQgetvalue(columns.get(), r, 3), 4));
      const bool isKey = *PQgetvalue(columns.get(), r, 4) != 0;
      if (!IsPlainIdentifier(name)) FConn.Fail("unsupported column name '" + name + "'");
      if (isKey && (type == "int2" || type == "int4" || type == "int8")) {
        key = name;
        continue;
      }
      TFieldDef def{name, ftUnknown, 0, notNull};
      if (type == "int2") {
        def.DataType = ftSmallint;
      } else if (type == "varchar" || type == "bpchar") {
        def.DataType = ftString;
        def.Size = typmod - 4; // the type modifier counts a 4-byte header
        if (def.Size < 1)
          FConn.Fail("column '" + name + "' has no length; declare it as varchar(n)");
      } else if (type == "currency") {
        def.DataType = ftCurrency;
      } else if (type == "memo") {
        def.DataType = ftMemo;
      } else if (type == "graphic") {
        def.DataType = ftGraphic;
      } else {
        FConn.Fail("column '" + name + "' has an unsupported type '" + type + "'");
      }
      FDefs.push_back(def);
    }
    if (FDefs.empty()) FConn.Fail("the database holds no table named '" + FTable + "'");
    if (key.empty()) FConn.Fail("the table has no integer primary key to keep its order");

    const std::string table = Quoted(FTable), id = Quoted(key);
    FKeyColumn = id;
    std::string columnList, placeholders;
    for (std::size_t i = 0; i < FDefs.size(); ++i) {
      const std::string sep = i ? ", " : "", n = "$" + std::to_string(i + 1);
      columnList += sep + Quoted(FDefs[i].Name);
      placeholders += sep + n;
    }
    FSelect = "SELECT " + columnList + ", xmin::text FROM " + table + " WHERE " + id + " = $1";
    // A table made by PgCreateTable keeps its count (see CountKeeperSql), so a
    // million reviews open as fast as ten; another table is counted.
    FCountSql =
        FKeepsCount ? "SELECT " + Quoted(FTable + "_size") + "()" : "SELECT count(*) FROM " + table;
    FOrder = "SELECT " + id + "::int8 FROM " + table + " ORDER BY " + id + " LIMIT $1";
    FOrderAfter = "SELECT " + id + "::int8 FROM " + table + " WHERE " + id + " > $1 ORDER BY " +
                  id + " LIMIT $2";
    FInsert = "INSERT INTO " + table + " (" + columnList + ") VALUES (" + placeholders +
              ") RETURNING " + id + "::int8, xmin::text";
    FPageFirst = "SELECT " + columnList + ", " + id + "::int8 FROM " + table + " ORDER BY " + id +
                 " LIMIT $1";
    FPageAfter = "SELECT " + columnList + ", " + id + "::int8 FROM " + table + " WHERE " + id +
                 " > $1 ORDER BY " + id + " LIMIT $2";
    FExists = "SELECT 1 FROM " + table + " WHERE " + id + " = $1";
    FDelete = "DELETE FROM " + table + " WHERE " + id + " = $1";
  }

  // An editor must be able to write: refused at the open, not at the first post
  // with the user's typing in hand.
  void CheckMayWrite() {
    if (!FMayWrite)
      FConn.Fail("the database role may only read this table, so it cannot be edited; open it "
                 "without the editor code to browse it");
  }

  std::int64_t CountRows() {
    TPgResult count = FConn.Run(FCountSql);
    return ReadBigEndian(PQgetvalue(count.get(), 0, 0), 8);
  }

  void ResetOrder() {
    FCount = CountRows();
    FKeys.clear();
    FAllLoaded = FCount == 0;
    FIndex = -1;
  }

  bool EnsureLoaded(std::int64_t index) {
    while (static_cast<std::int64_t>(FKeys.size()) <= index && !FAllLoaded) LoadMore(index + 1);
    return static_cast<std::int64_t>(FKeys.size()) > index;
  }

  // Loads the order's keys up to `wanted`, in chunks that double.
  void LoadMore(std::int64_t wanted) {
    const auto have = static_cast<std::int64_t>(FKeys.size());
    std::int64_t chunk = std::max<std::int64_t>({wanted - have, have, 1024});
    chunk = std::min(chunk, FCount - have);
    if (chunk <= 0) {
      FAllLoaded = true;
      return;
    }
    FConn.Ensure();
    TParams params;
    if (!FKeys.empty()) params.AddInt(FKeys.back());
    params.AddInt(chunk);
    TPgResult keys = FConn.Run(FKeys.empty() ? FOrder : FOrderAfter, params);
    const int loaded = PQntuples(keys.get());
    for (int r = 0; r < loaded; ++r)
      FKeys.push_back(ReadBigEndian(PQgetvalue(keys.get(), r, 0), 8));
    if (loaded < chunk || static_cast<std::int64_t>(FKeys.size()) >= FCount) {
      FAllLoaded = true;
      FCount = static_cast<std::int64_t>(FKeys.size());
    }
  }

  TParams Bind(const TRecordValues &values) const {
    if (values.size() != FDefs.size()) FConn.Fail("the record does not match the table");
    TParams params;
    for (std::size_t i = 0; i < values.size(); ++i) params.AddValue(values[i], FDefs[i].DataType);
    return params;
  }

  // Column `column` of a row whose columns are the fields in FieldDefs order.
  TFieldValue ColumnValue(const PGresult *result, int column, int row = 0) const {
    return ValueOf(result, row, column, FDefs[static_cast<std::size_t>(column)].DataType);
  }

  std::string FTable;
  bool FReadOnly;
  mutable TConnection FConn;
  std::vector<TFieldDef> FDefs;
  std::string FKeyColumn;   // quoted
  bool FKeepsCount = false; // the table keeps its count (TABLE_size())
  bool FMayWrite = false;   // the role may insert, update and delete
  static constexpr int kPage = 5000;
  std::string FSelect, FCountSql, FOrder, FOrderAfter, FInsert, FExists, FDelete, FPageFirst,
      FPageAfter;
  std::vector<TBookmark> FKeys; // the loaded prefix of the table's order
  std::int64_t FCount = 0;
  bool FAllLoaded = false;
  std::int64_t FIndex = -1;
  TBookmark FReadKey = 0;   // the record last read or written ...
  std::string FReadVersion; // ... and its version (xmin) as then
};

} // namespace

bool IsServerLocation(const std::string &location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

namespace {

// Where the passwords of a location stand: the URI's user part after its ':'
// (scheme://user:password@host), and the value of each "password=" parameter
// (up to '&' in a URI, up to a space in a keyword list). Spans in ascending
// order, none overlapping.
std::vector<std::pair<std::size_t, std::size_t>> PasswordSpans(const std::string &location) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  if (IsServerLocation(location)) {
    const std::size_t start = location.find("://") + 3;
    const std::size_t end = location.find_first_of("/?", start);
    const std::size_t at = location.rfind('@', end == std::string::npos ? location.size() : end);
    if (at != std::string::npos && at >= start) {
      const std::size_t colon = location.find(':', start);
      if (colon != std::string::npos && colon < at) spans.emplace_back(colon + 1, at - colon - 1);
    }
  }
  for (std::size_t at = 0; (at = location.find("password=", at)) != std::string::npos; at += 9) {
    if (at > 0 &&
        (std::isalnum(static_cast<unsigned char>(location[at - 1])) || location[at - 1] == '_'))
      continue;
    const std::size_t value = at + 9;
    const std::size_t end = std::min(location.find_first_of("& ", value), location.size());
    if (spans.empty() || spans.back().first < value) spans.emplace_back(value, end - value);
  }
  return spans;
}

} // namespace

std::string MaskedLocation(const std::string &location) {
  std::string masked = location;
  const auto spans = PasswordSpans(location);
  for (auto it = spans.rbegin(); it != spans.rend(); ++it)
    masked.replace(it->first, it->second, "****");
  return masked;
}

void HidePasswordInArgument(char *argument) {
  for (const auto &[at, length] : PasswordSpans(argument))
    std::fill(argument + at, argument + at + length, '*');
}

std::unique_ptr<TDbCursor> TPgEngine::OpenTable(const std::string &directory,
                                                const std::string &tableName, bool /*exclusive*/,
                                                bool readOnly) {
  return std::make_unique<TPgCursorImpl>(directory, tableName, readOnly);
}

TDbEngine &PgEngine() {
  static TPgEngine engine;
  return engine;
}

namespace {

// The statements that make the table: domains shared by every table of the
// schema (a second table finds them made), the table, and its notification
// trigger. Empty memos and pictures are stored as null, as in the field
// layer; amounts must be finite (NaN sorts above infinity, so the upper bound
// refuses both).
std::string CreateTableSql(const std::string &table, const std::vector<TFieldDef> &fields,
                           const std::function<void(const std::string &)> &fail) {
  if (!IsPlainIdentifier(table)) fail("the name is not a plain identifier");
  std::string columns = Quoted("RecId") + " bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
  for (const TFieldDef &f : fields) {
    if (!IsPlainIdentifier(f.Name)) fail("unsupported column name '" + f.Name + "'");
    const std::string n = Quoted(f.Name);
    std::string type;
    switch (f.DataType) {
    case ftSmallint:
      type = "smallint";
      break;
    case ftString:
      type = "varchar(" + std::to_string(f.Size) + ") CHECK (length(" + n + ") >= 1)";
      break;
    case ftCurrency:
      type = "currency";
      break;
    case ftMemo:
      type = "memo";
      break;
    case ftGraphic:
      type = "graphic";
      break;
    default:
      fail("the field '" + f.Name + "' has an unknown type");
    }
    columns += ",\n  " + n + " " + type + (f.Required ? " NOT NULL" : "");
  }
  const std::string t = Quoted(table), notify = Quoted(table + "_notify");
  return "DO $$ BEGIN\n"
         "  CREATE DOMAIN currency AS double precision\n"
         "    CHECK (VALUE > '-Infinity' AND VALUE < 'Infinity');\n"
         "EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n"
         "DO $$ BEGIN\n"
         "  CREATE DOMAIN memo AS text CHECK (length(VALUE) >= 1);\n"
         "EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n"
         "DO $$ BEGIN\n"
         "  CREATE DOMAIN graphic AS bytea CHECK (length(VALUE) >= 1);\n"
         "EXCEPTION WHEN duplicate_object THEN NULL; END $$;\n"
         "CREATE TABLE " +
         t + " (\n  " + columns +
         "\n);\n"
         "CREATE OR REPLACE FUNCTION " +
         notify +
         "() RETURNS trigger LANGUAGE plpgsql AS $$\n"
         "BEGIN PERFORM pg_notify('" +
         ChannelOf(table) +
         "', ''); RETURN NULL; END $$;\n"
         "CREATE TRIGGER " +
         notify + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + t +
         "\n  FOR EACH STATEMENT EXECUTE FUNCTION " + notify + "();\n";
}

// The table's count, kept in a one-row table of its own by statement
// triggers (one update per statement, however many rows it changed), and read
// by the function TABLE_size(). Both run with their owner's rights, so a role
// that may change the reviews needs no rights on the count, and a reader can
// read it. Made after the table is filled, starting from its true count.
std::string CountKeeperSql(const std::string &table, const std::string &schema) {
  const std::string t = Quoted(schema) + "." + Quoted(table),
                    count = Quoted(schema) + "." + Quoted(table + "_count"),
                    size = Quoted(schema) + "." + Quoted(table + "_size");
  auto keeper = [&](const char *op, const std::string &change, const char *transition) {
    const std::string name = Quoted(schema) + "." + Quoted(table + "_count_" + op);
    return "CREATE OR REPLACE FUNCTION " + name +
           "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER\n"
           "  SET search_path = pg_catalog, pg_temp AS $$\n"
           "BEGIN UPDATE " +
           count + " SET n = " + change + "; RETURN NULL; END $$;\n" + "CREATE TRIGGER " +
           Quoted(table + "_count_" + op) + " AFTER " + op + " ON " + t + transition +
           " FOR EACH STATEMENT EXECUTE FUNCTION " + name + "();\n";
  };
  // A count left by a table of the name dropped earlier counts nothing now.
  return "DROP TABLE IF EXISTS " + count + ";\nCREATE TABLE " + count +
         " (n bigint NOT NULL);\n"
         "INSERT INTO " +
         count + " SELECT count(*) FROM " + t +
         ";\n"
         "REVOKE ALL ON " +
         count + " FROM PUBLIC;\n" +
         keeper("insert", "n + (SELECT count(*) FROM added)", " REFERENCING NEW TABLE AS added") +
         keeper("delete", "n - (SELECT count(*) FROM removed)",
                " REFERENCING OLD TABLE AS removed") +
         keeper("truncate", "0", "") + "CREATE OR REPLACE FUNCTION " + size +
         "() RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER\n"
         "  SET search_path = pg_catalog, pg_temp AS $$ SELECT n FROM " +
         count + " $$;\n";
}

void AppendBigEndian(std::string &out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// Rows go to the server in the bulk copy's binary format: a header, then per
// row the field count and each field as its length and its bytes in the
// type's binary form (big-endian integers and doubles; text and bytes as they
// are), sent in batches of about a megabyte.
class TPgTableWriter::TImpl {
public:
  TImpl(const std::string &location, const std::string &table, const std::vector<TFieldDef> &fields)
      : FTable(table), FLocation(location), FFields(fields),
        FConn(location, "Cannot create the table '" + table + "'") {
    const std::string create =
        CreateTableSql(table, fields, [&](const std::string &what) { Fail(what); });
    try {
      FConn.Ensure();
      FConn.Exec("BEGIN");
      FConn.ExecScript(create);
      TPgResult schema = FConn.Run("SELECT current_schema()");
      FSchema = Text(schema.get(), 0);
      std::string columns;
      for (const TFieldDef &f : fields) columns += (columns.empty() ? "" : ", ") + Quoted(f.Name);
      TPgResult copy(PQexec(
          FConn.Handle(),
          ("COPY " + Quoted(table) + " (" + columns + ") FROM STDIN (FORMAT binary)").c_str()));
      if (!copy || PQresultStatus(copy.get()) != PGRES_COPY_IN) Fail(FConn.LibMessage());
    } catch (const EDBEngineError &e) {
      throw std::runtime_error(e.what());
    }
    FBuffer.assign("PGCOPY\n\377\r\n\0", 11);
    AppendBigEndian(FBuffer, 0, 4); // flags
    AppendBigEndian(FBuffer, 0, 4); // header extension
  }

  ~TImpl() {
    if (FDone || !FConn.Connected()) return;
    PQputCopyEnd(FConn.Handle(), "abandoned");
    while (PGresult *r = PQgetResult(FConn.Handle())) PQclear(r);
    TPgResult(PQexec(FConn.Handle(), "ROLLBACK"));
  }

  [[noreturn]] void Fail(const std::string &what) const {
    throw std::runtime_error("cannot create the table '" + FTable + "' at " +
                             MaskedLocation(FLocation) + ": " + what);
  }

  void Add(const TRecordValues &values) {
    if (values.size() != FFields.size()) Fail("a record does not match the table");
    AppendBigEndian(FBuffer, FFields.size(), 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const TFieldValue &v = values[i];
      if (std::holds_alternative<std::monostate>(v)) {
        AppendBigEndian(FBuffer, 0xFFFFFFFFu, 4);
      } else if (auto *n = std::get_if<std::int64_t>(&v)) {
        if (FFields[i].DataType == ftSmallint) {
          if (*n < -32768 || *n > 32767)
            Fail("field '" + FFields[i].Name + "': " + std::to_string(*n) +
                 " does not fit a small integer");
          AppendBigEndian(FBuffer, 2, 4);
          AppendBigEndian(FBuffer, static_cast<std::uint64_t>(*n), 2);
        } else {
          PutDouble(static_cast<double>(*n));
        }
      } else if (auto *d = std::get_if<double>(&v)) {
        PutDouble(*d);
      } else {
        const std::string &bytes = std::get<std::string>(v);
        AppendBigEndian(FBuffer, bytes.size(), 4);
        FBuffer += bytes;
      }
    }
    if (FBuffer.size() >= (1u << 20)) Flush();
  }

  void Commit() {
    AppendBigEndian(FBuffer, 0xFFFF, 2); // the end of the rows
    Flush();
    if (PQputCopyEnd(FConn.Handle(), nullptr) != 1) Fail(FConn.LibMessage());
    std::string error;
    while (PGresult *r = PQgetResult(FConn.Handle())) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK && error.empty()) error = CopyError(r);
      PQclear(r);
    }
    if (!error.empty()) Fail(error + "; nothing was written");
    try {
      FConn.ExecScript(CountKeeperSql(FTable, FSchema));
      FConn.Exec("COMMIT");
    } catch (const EDBEngineError &e) {
      Fail(e.what());
    }
    FDone = true;
  }

private:
  // The server's reason for refusing a row, with the record (the copy's line
  // counts rows from 1) and the field it names.
  static std::string CopyError(const PGresult *r) {
    const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char *context = PQresultErrorField(r, PG_DIAG_CONTEXT);
    std::string reason = primary ? primary : Trimmed(PQresultErrorMessage(r));
    long line = 0;
    char column[64] = {};
    if (context) {
      const char *at = std::strstr(context, ", line ");
      if (at && std::sscanf(at, ", line %ld, column %63[A-Za-z0-9_]", &line, column) >= 1)
        return "record " + std::to_string(line) +
               (column[0] ? ", field '" + std::string(column) + "'" : std::string()) + ": " +
               reason;
    }
    return reason;
  }

  void PutDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendBigEndian(FBuffer, 8, 4);
    AppendBigEndian(FBuffer, bits, 8);
  }

  void Flush() {
    if (!FBuffer.empty() &&
        PQputCopyData(FConn.Handle(), FBuffer.data(), static_cast<int>(FBuffer.size())) != 1)
      Fail("the connection to the database server was lost: " + FConn.LibMessage());
    FBuffer.clear();
  }

  std::string FTable, FLocation, FSchema;
  std::vector<TFieldDef> FFields;
  TConnection FConn;
  std::string FBuffer;
  bool FDone = false;
};

TPgTableWriter::TPgTableWriter(const std::string &location, const std::string &table,
                               const std::vector<TFieldDef> &fields)
    : FImpl(std::make_unique<TImpl>(location, table, fields)) {}
TPgTableWriter::~TPgTableWriter() = default;
void TPgTableWriter::Add(const TRecordValues &values) {
  FImpl->Add(values);
}
void TPgTableWriter::Commit() {
  FImpl->Commit();
}

void PgCreateTable(const std::string &location, const std::string &table,
                   const std::vector<TFieldDef> &fields) {
  TPgTableWriter(location, table, fields).Commit();
}

} // namespace lp
