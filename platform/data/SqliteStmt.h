// The SQLite statement wrapper the engine and the table tools share: a
// prepared statement that finalizes itself, binding of field values, and
// running SQL text. Programs go through TTable; a tool that writes table files
// itself (creating, filling, importing) uses this and links SQLite itself.
#pragma once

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
  TSqliteStmt(TSqliteStmt &&other) noexcept : FStmt(std::exchange(other.FStmt, nullptr)) {}
  TSqliteStmt &operator=(TSqliteStmt &&other) noexcept {
    if (this != &other) {
      sqlite3_finalize(FStmt);
      FStmt = std::exchange(other.FStmt, nullptr);
    }
    return *this;
  }
  TSqliteStmt(const TSqliteStmt &) = delete;
  TSqliteStmt &operator=(const TSqliteStmt &) = delete;
  ~TSqliteStmt() { sqlite3_finalize(FStmt); }

  explicit operator bool() const { return FStmt != nullptr; }

  // Resets the statement and clears its bindings when the scope ends, so a
  // statement never keeps a read transaction open between calls.
  class TReset {
  public:
    explicit TReset(TSqliteStmt &stmt) : FStmt(stmt.FStmt) {}
    ~TReset() {
      sqlite3_reset(FStmt);
      sqlite3_clear_bindings(FStmt);
    }
    TReset(const TReset &) = delete;
    TReset &operator=(const TReset &) = delete;

  private:
    sqlite3_stmt *FStmt;
  };

  int Step() { return sqlite3_step(FStmt); }

  void BindNull(int i) { sqlite3_bind_null(FStmt, i); }
  void BindInt64(int i, std::int64_t v) { sqlite3_bind_int64(FStmt, i, v); }
  void BindDouble(int i, double v) { sqlite3_bind_double(FStmt, i, v); }
  void BindText(int i, const std::string &v) {
    sqlite3_bind_text64(FStmt, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  void BindBlob(int i, const std::string &v) {
    sqlite3_bind_blob64(FStmt, i, v.data(), v.size(), SQLITE_TRANSIENT);
  }
  // Binds a field value by its kind: empty as NULL, integers, floating point,
  // and bytes as a blob for a picture field (Type ftGraphic), else as text.
  void BindValue(int i, const TFieldValue &v, TFieldType Type) {
    if (std::holds_alternative<std::monostate>(v))
      BindNull(i);
    else if (auto *n = std::get_if<std::int64_t>(&v))
      BindInt64(i, *n);
    else if (auto *d = std::get_if<double>(&v))
      BindDouble(i, *d);
    else if (Type == ftGraphic)
      BindBlob(i, std::get<std::string>(v));
    else
      BindText(i, std::get<std::string>(v));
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

private:
  sqlite3_stmt *FStmt = nullptr;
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
