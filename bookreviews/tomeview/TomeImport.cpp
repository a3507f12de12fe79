#include "TomeImport.h"

#include "ParadoxTable.h"
#include "ReviewRecord.h"
#include "TomeSchema.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tome {

namespace {

// What each type of record field takes from the source: the types that carry
// its values without loss (a number into a 16-bit field is checked per value).
bool Accepts(TFieldType kind, TParadoxFieldType type) {
  switch (kind) {
  case ftSmallint:
    return type == pfShort || type == pfNumber;
  case ftString:
    return type == pfAlpha;
  case ftCurrency:
    return type == pfCurrency || type == pfNumber || type == pfShort;
  case ftMemo:
    return type == pfMemo || type == pfAlpha;
  case ftGraphic:
    return type == pfGraphic;
  default:
    return false;
  }
}

const char *KindName(TFieldType kind) {
  switch (kind) {
  case ftSmallint:
    return "a 16-bit integer (short integer or number expected)";
  case ftString:
    return "text (alphanumeric expected)";
  case ftCurrency:
    return "a money amount (currency, number or short integer expected)";
  case ftMemo:
    return "the review text (memo or alphanumeric expected)";
  case ftGraphic:
    return "a picture (graphic expected)";
  default:
    return "a value the import does not fill";
  }
}

constexpr std::size_t kCover = ReviewFieldIndex("Cover");
constexpr std::size_t kComments = ReviewFieldIndex("Comments");

bool IsReadType(TParadoxFieldType type) {
  return type == pfAlpha || type == pfShort || type == pfCurrency || type == pfNumber ||
         type == pfMemo || type == pfGraphic;
}

bool EqualNoCase(const std::string &a, const char *b) {
  std::size_t n = std::strlen(b);
  return a.size() == n && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::size_t CodePoints(const std::string &utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

volatile std::sig_atomic_t gInterrupted = 0;
void OnSignal(int) {
  gInterrupted = 1;
}

// SIGINT and SIGTERM only raise a flag while the import runs, so that it stops
// between records and removes its temporary file; the old handlers come back
// at the end.
class TSignalGuard {
public:
  TSignalGuard() {
    gInterrupted = 0;
    FInt = std::signal(SIGINT, OnSignal);
    FTerm = std::signal(SIGTERM, OnSignal);
  }
  ~TSignalGuard() {
    std::signal(SIGINT, FInt);
    std::signal(SIGTERM, FTerm);
  }
  TSignalGuard(const TSignalGuard &) = delete;
  TSignalGuard &operator=(const TSignalGuard &) = delete;

private:
  void (*FInt)(int);
  void (*FTerm)(int);
};

// The new table while it is being built: a temporary file beside its final
// place, removed (with its journal) unless Publish has moved it there.
class TTemporaryTable {
public:
  TTemporaryTable(const std::string &directory, const std::string &finalPath) : FFinal(finalPath) {
    std::string pattern = directory + "/.tomeview.db.import-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      throw std::runtime_error("cannot create a file in '" + directory +
                               "': " + std::strerror(errno));
    ::close(fd);
    // The schema is made in a file that does not exist yet; the unique name
    // stays reserved by the pattern's randomness.
    ::unlink(pattern.c_str());
    FPath = pattern;
    FDb = CreateTableFile(FPath);
  }
  ~TTemporaryTable() {
    if (FDb) sqlite3_close(FDb);
    if (!FPublished) {
      ::unlink(FPath.c_str());
      ::unlink((FPath + "-journal").c_str());
    }
  }
  TTemporaryTable(const TTemporaryTable &) = delete;
  TTemporaryTable &operator=(const TTemporaryTable &) = delete;

  sqlite3 *Db() const { return FDb; }

  void Exec(const char *sql) {
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() {
    throw std::runtime_error("cannot write '" + FPath + "': " + sqlite3_errmsg(FDb));
  }

  // Closes the table, makes it durable, and moves it to its final name, which
  // must not exist: renameat2 with RENAME_NOREPLACE, or where the file system
  // lacks it, link + unlink; both refuse an existing target atomically.
  void Publish() {
    if (sqlite3_close(FDb) != SQLITE_OK) Fail();
    FDb = nullptr;
    SyncPath(FPath, O_RDONLY);
    if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, FFinal.c_str(), RENAME_NOREPLACE) != 0) {
      int error = errno;
      if (error == EINVAL || error == ENOSYS) {
        if (::link(FPath.c_str(), FFinal.c_str()) != 0)
          error = errno;
        else
          error = 0, ::unlink(FPath.c_str());
      }
      if (error == EEXIST)
        throw std::runtime_error("'" + FFinal + "' appeared during the import; not overwritten");
      if (error != 0)
        throw std::runtime_error("cannot move the new table to '" + FFinal +
                                 "': " + std::strerror(error));
    }
    FPublished = true;
    std::size_t slash = FFinal.rfind('/');
    SyncPath(slash == std::string::npos ? "." : FFinal.substr(0, slash + 1),
             O_RDONLY | O_DIRECTORY);
  }

private:
  static void SyncPath(const std::string &path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      int error = errno;
      if (fd >= 0) ::close(fd);
      throw std::runtime_error("cannot save '" + path + "': " + std::strerror(error));
    }
    ::close(fd);
  }

  std::string FPath, FFinal;
  sqlite3 *FDb = nullptr;
  bool FPublished = false;
};

// The progress line: drawn at most ten times a second, never for an import that
// ends within the first tenth of a second, and wiped at the end.
class TProgress {
public:
  TProgress(bool enabled, std::uint32_t total) : FEnabled(enabled), FTotal(total) {}
  ~TProgress() {
    if (FDrawn) std::fputs("\r\033[K", stderr);
  }
  void Step(std::uint32_t done) {
    if (!FEnabled || (done & 255) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - FLast < std::chrono::milliseconds(100)) return;
    FLast = now;
    FDrawn = true;
    std::fprintf(stderr, "\rimporting: %u of %u records (%u%%)", done, FTotal,
                 FTotal ? static_cast<unsigned>(100.0 * done / FTotal) : 100u);
    std::fflush(stderr);
  }

private:
  bool FEnabled, FDrawn = false;
  std::uint32_t FTotal;
  std::chrono::steady_clock::time_point FLast = std::chrono::steady_clock::now();
};

// A value ready to bind, or why the record cannot take it.
struct TBound {
  enum { bNull, bInteger, bFloat, bText, bBlob } Kind = bNull;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string Data;
};

// Converts one source value for the record field `target`; returns the
// problem's description when the value breaks the field's rules.
std::optional<std::string> Convert(const TReviewField &target, const TParadoxValue &value,
                                   TBound &out) {
  out = TBound{};
  if (value.Kind == pvNull) return std::nullopt;
  switch (target.DataType) {
  case ftSmallint: {
    double v = value.Kind == pvInteger ? static_cast<double>(value.Integer) : value.Float;
    if (!std::isfinite(v) || v != std::floor(v)) return Number(v) + " is not a whole number";
    if (v < -32768 || v > 32767) return Number(v) + " is outside the 16-bit range -32768 to 32767";
    out.Kind = TBound::bInteger;
    out.Integer = static_cast<std::int64_t>(v);
    return std::nullopt;
  }
  case ftCurrency: {
    double v = value.Kind == pvInteger ? static_cast<double>(value.Integer) : value.Float;
    if (!std::isfinite(v)) return std::string("the amount is not a finite number");
    out.Kind = TBound::bFloat;
    out.Float = v;
    return std::nullopt;
  }
  case ftString: {
    std::size_t length = CodePoints(value.Data);
    if (length > static_cast<std::size_t>(target.Size))
      return "the text has " + std::to_string(length) + " characters, more than the field's " +
             std::to_string(target.Size);
    out.Kind = TBound::bText;
    out.Data = value.Data;
    return std::nullopt;
  }
  case ftMemo:
    out.Kind = TBound::bText;
    out.Data = value.Data;
    return std::nullopt;
  case ftGraphic: {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar *>(value.Data.data()),
                            static_cast<int>(std::min<std::size_t>(value.Data.size(), INT32_MAX))))
      return "the cover (" + std::to_string(value.Data.size()) +
             " bytes) does not decode as a picture";
    out.Kind = TBound::bBlob;
    out.Data = value.Data;
    return std::nullopt;
  }
  default:
    return std::string("the record has no such field type"); // Accepts refused it first
  }
}

std::string Quoted(const std::string &path) {
  return "'" + path + "'";
}

} // namespace

TImportSummary ImportTable(const std::string &source, const std::string &directory,
                           const TImportOptions &options, std::FILE *report) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error(Quoted(directory) + " is not a directory");
  std::string dir = directory.size() > 1 && directory.back() == '/'
                        ? directory.substr(0, directory.size() - 1)
                        : directory;
  std::string target = (dir == "/" ? "" : dir) + "/" + kTableFile;
  if (::lstat(target.c_str(), &st) == 0)
    throw std::runtime_error(Quoted(target) + " already exists; not overwritten");

  TParadoxTable table(source, options.CodePage);

  // Map the source's fields onto the record by name; every source field needs
  // a place and every required record field a source.
  const std::vector<TParadoxField> &fields = table.Fields();
  std::vector<int> sourceOf(ReviewFieldCount, -1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TParadoxField &f = fields[i];
    if (!IsReadType(f.Type))
      throw EImportError(Quoted(source) + ": field '" + f.Name + "' has the type " +
                         ParadoxTypeName(f.Type) + ", which the import does not read");
    int t = 0;
    while (t < ReviewFieldCount && !EqualNoCase(f.Name, ReviewFields[t].Name)) ++t;
    if (t == ReviewFieldCount) {
      std::string names;
      for (const TReviewField &r : ReviewFields)
        names += (names.empty() ? "" : ", ") + std::string(r.Name);
      throw EImportError(Quoted(source) + ": field '" + f.Name +
                         "' has no place in the review record (its fields: " + names + ")");
    }
    if (sourceOf[t] >= 0)
      throw EImportError(Quoted(source) + ": fields '" + fields[sourceOf[t]].Name + "' and '" +
                         f.Name + "' both map to the record's " + ReviewFields[t].Name);
    if (!Accepts(ReviewFields[t].DataType, f.Type))
      throw EImportError(Quoted(source) + ": field '" + f.Name + "' is " + ParadoxTypeName(f.Type) +
                         ", but the record's " + ReviewFields[t].Name + " holds " +
                         KindName(ReviewFields[t].DataType));
    sourceOf[t] = static_cast<int>(i);
  }
  for (int t = 0; t < ReviewFieldCount; ++t)
    if (ReviewFields[t].Required && sourceOf[t] < 0)
      throw EImportError(Quoted(source) + " has no field '" + ReviewFields[t].Name +
                         "', which the review record requires");

  TSignalGuard signalGuard;
  TTemporaryTable out(dir, target);
  // The file is private until it is renamed into place and discarded on any
  // failure, so it needs no crash safety while it fills; Publish syncs it.
  out.Exec("PRAGMA synchronous=OFF");
  out.Exec("BEGIN IMMEDIATE");
  std::string sql = "INSERT INTO tomeview (";
  std::string params;
  for (int t = 0; t < ReviewFieldCount; ++t) {
    sql += std::string(t ? ", " : "") + ReviewFields[t].Name;
    params += (t ? ", ?" : "?") + std::to_string(t + 1);
  }
  sql += ") VALUES (" + params + ")";
  sqlite3_stmt *raw = nullptr;
  if (sqlite3_prepare_v2(out.Db(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) out.Fail();
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> insert(raw, sqlite3_finalize);

  TImportSummary summary;
  summary.Target = target;
  TProgress progress(options.Progress, table.RecordCount());
  std::vector<TBound> bound(ReviewFieldCount);
  while (table.Next()) {
    if (gInterrupted) throw std::runtime_error("interrupted; nothing was imported");
    std::uint32_t recNo = table.RecNo();
    progress.Step(recNo);
    std::optional<std::string> problem;
    try {
      for (int t = 0; t < ReviewFieldCount && !problem; ++t) {
        if (sourceOf[t] < 0) {
          bound[static_cast<std::size_t>(t)] = TBound{};
        } else if (auto why = Convert(ReviewFields[t], table.Value(sourceOf[t]),
                                      bound[static_cast<std::size_t>(t)])) {
          problem = Quoted(source) + ": record " + std::to_string(recNo) + ", field '" +
                    fields[static_cast<std::size_t>(sourceOf[t])].Name + "': " + *why;
        }
        if (!problem && ReviewFields[t].Required &&
            bound[static_cast<std::size_t>(t)].Kind == TBound::bNull)
          problem = Quoted(source) + ": record " + std::to_string(recNo) + ": Field '" +
                    ReviewFields[t].Name + "' must have a value";
      }
    } catch (const EParadoxValueError &e) {
      problem = e.what();
    }
    if (problem) {
      if (!options.SkipBad)
        throw EImportError(*problem + "; nothing was imported (--skip-bad skips such records)");
      std::fprintf(report, "tomeview: skipped: %s\n", problem->c_str());
      ++summary.Skipped;
      continue;
    }
    sqlite3_stmt *stmt = insert.get();
    for (int t = 0; t < ReviewFieldCount; ++t) {
      const TBound &b = bound[static_cast<std::size_t>(t)];
      switch (b.Kind) {
      case TBound::bNull:
        sqlite3_bind_null(stmt, t + 1);
        break;
      case TBound::bInteger:
        sqlite3_bind_int64(stmt, t + 1, b.Integer);
        break;
      case TBound::bFloat:
        sqlite3_bind_double(stmt, t + 1, b.Float);
        break;
      case TBound::bText:
        sqlite3_bind_text64(stmt, t + 1, b.Data.data(), b.Data.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case TBound::bBlob:
        sqlite3_bind_blob64(stmt, t + 1, b.Data.data(), b.Data.size(), SQLITE_STATIC);
        break;
      }
    }
    int stepped = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (stepped != SQLITE_DONE) out.Fail();
    ++summary.Records;
    if (bound[kCover].Kind != TBound::bNull) ++summary.Covers;
    if (bound[kComments].Kind != TBound::bNull) summary.MemoBytes += bound[kComments].Data.size();
  }
  insert.reset();
  out.Exec("COMMIT");
  out.Publish();
  return summary;
}

} // namespace tome
