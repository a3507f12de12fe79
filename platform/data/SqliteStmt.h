// The SQLite statement wrapper the engine and the table tools share: a
// prepared statement that finalizes itself, binding of field values, and
// running SQL text. Programs go through TTable; a tool that writes table files
// itself (creating, filling, importing) uses this and links SQLite itself.
#pragma once

#include "HeaderBegin.h"

#include "DbEngine.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace lp {

// A prepared statement on one connection; owns the SQLite statement and
// finalizes it when destroyed or moved over. Use on one thread at a time.
class TSqliteStmt {
public:
  TSqliteStmt() = default;
  // Prepares `sql` on `db`; on failure the object is empty (operator bool false) and
  // sqlite3_errmsg(db) tells why. `db` must outlive the statement.
  TSqliteStmt(sqlite3 *db, const std::string &sql) {
    sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                       &FStmt, nullptr);
  }
  TSqliteStmt(TSqliteStmt &&other) noexcept
      : FStmt(std::exchange(other.FStmt, nullptr)),
        FBindResult(std::exchange(other.FBindResult, SQLITE_OK)) {}
  TSqliteStmt &operator=(TSqliteStmt &&other) noexcept {
    if (this != &other) {
      sqlite3_finalize(FStmt);
      FStmt = std::exchange(other.FStmt, nullptr);
      FBindResult = std::exchange(other.FBindResult, SQLITE_OK);
    }
    return *this;
  }
  TSqliteStmt(const TSqliteStmt &) = delete;
  TSqliteStmt &operator=(const TSqliteStmt &) = delete;
  ~TSqliteStmt() { sqlite3_finalize(FStmt); }

  explicit operator bool() const { return FStmt != nullptr; }

  // Resets the statement and clears its bindings (and a failed bind) when the
  // scope ends, so a statement never keeps a read transaction open between
  // calls.
  class TReset {
  public:
    explicit TReset(TSqliteStmt &stmt) : FStmt(stmt) {}
    ~TReset() {
      sqlite3_reset(FStmt.FStmt);
      sqlite3_clear_bindings(FStmt.FStmt);
      FStmt.FBindResult = SQLITE_OK;
    }
    TReset(const TReset &) = delete;
    TReset &operator=(const TReset &) = delete;

  private:
    TSqliteStmt &FStmt;
  };

  // Runs the statement one step. After a failed bind it does not run and
  // returns that bind's code: SQLite leaves a parameter it refused as NULL,
  // and a write must never store NULL in place of a value.
  int Step() { return FBindResult != SQLITE_OK ? FBindResult : sqlite3_step(FStmt); }

  // Each bind returns SQLite's code: SQLITE_OK, or why the value was refused
  // (SQLITE_TOOBIG for a text or blob over the connection's length limit,
  // SQLITE_RANGE for a bad index). The first refusal is also kept for Step.
  int BindNull(int i) { return Check(sqlite3_bind_null(FStmt, i)); }
  int BindInt64(int i, std::int64_t v) { return Check(sqlite3_bind_int64(FStmt, i, v)); }
  int BindDouble(int i, double v) { return Check(sqlite3_bind_double(FStmt, i, v)); }
  // Copy false: SQLite reads the bytes where they are, which spares a copy of
  // a big value; they must then stay unchanged until the statement is reset.
  int BindText(int i, const std::string &v, bool Copy = true) {
    return Check(sqlite3_bind_text64(FStmt, i, v.data(), v.size(),
                                     Copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8));
  }
  int BindBlob(int i, const std::string &v, bool Copy = true) {
    return Check(
        sqlite3_bind_blob64(FStmt, i, v.data(), v.size(), Copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
  }
  // Binds a field value by its kind: empty as NULL, integers, floating point,
  // and bytes as a blob for a picture field (Type ftGraphic), else as text.
  // Copy: as for BindText.
  int BindValue(int i, const TFieldValue &v, TFieldType Type, bool Copy = true) {
    if (std::holds_alternative<std::monostate>(v)) return BindNull(i);
    if (auto *n = std::get_if<std::int64_t>(&v)) return BindInt64(i, *n);
    if (auto *d = std::get_if<double>(&v)) return BindDouble(i, *d);
    if (Type == ftGraphic) return BindBlob(i, std::get<std::string>(v), Copy);
    return BindText(i, std::get<std::string>(v), Copy);
  }

  int ColumnType(int i) { return sqlite3_column_type(FStmt, i); }
  std::int64_t ColumnInt64(int i) { return sqlite3_column_int64(FStmt, i); }
  double ColumnDouble(int i) { return sqlite3_column_double(FStmt, i); }
  std::string ColumnText(int i) {
    const unsigned char *text = sqlite3_column_text(FStmt, i);
    return text ? std::string(reinterpret_cast<const char *>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(FStmt, i)))
                : std::string();
  }
  std::string ColumnBlob(int i) {
    const void *data = sqlite3_column_blob(FStmt, i);
    return data ? std::string(static_cast<const char *>(data),
                              static_cast<std::size_t>(sqlite3_column_bytes(FStmt, i)))
                : std::string();
  }
  // Reads column i as a value of a field of this kind, the reverse of
  // BindValue: NULL as empty, integers and amounts as numbers, a picture's
  // bytes as they are, anything else as text.
  TFieldValue ColumnValue(int i, TFieldType Type) {
    if (ColumnType(i) == SQLITE_NULL) return {};
    switch (Type) {
    case ftSmallint:
      return ColumnInt64(i);
    case ftCurrency:
      return ColumnDouble(i);
    case ftGraphic:
      return ColumnBlob(i);
    default:
      return ColumnText(i);
    }
  }

private:
  int Check(int rc) {
    if (rc != SQLITE_OK && FBindResult == SQLITE_OK) FBindResult = rc;
    return rc;
  }

  sqlite3_stmt *FStmt = nullptr;
  int FBindResult = SQLITE_OK; // the first failed bind since the last reset
};

// Runs SQL text that returns no rows (one statement or several). Returns ""
// on success, otherwise SQLite's message; a failed statement changes nothing
// beyond what its own transaction rules say.
inline std::string SqliteExec(sqlite3 *db, const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return std::string();
  std::string text = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  return text.empty() ? std::string("unknown error") : text;
}

} // namespace lp

#include "HeaderEnd.h"
