#include "TomeImport.h"

#include "ParadoxTable.h"
#include "PictureLimits.h"
#include "ReviewRecord.h"
#include "TomeSchema.h"

#include <QByteArray>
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

using namespace lp;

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

// The progress line, for tables large enough to take a while: drawn at the
// start, then at most ten times a second, and wiped at the end.
constexpr std::uint32_t kProgressFrom = 10000;

class TProgress {
public:
  TProgress(bool enabled, std::uint32_t total)
      : FEnabled(enabled && total >= kProgressFrom), FTotal(total) {
    if (FEnabled) Draw(0);
  }
  ~TProgress() {
    if (FEnabled) std::fputs("\r\033[K", stderr);
  }
  void Step(std::uint32_t done) {
    if (!FEnabled || (done & 255) != 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - FLast < std::chrono::milliseconds(100)) return;
    FLast = now;
    Draw(done);
  }

private:
  void Draw(std::uint32_t done) {
    std::fprintf(stderr, "\rimporting: %u of %u records (%u%%)", done, FTotal,
                 static_cast<unsigned>(100.0 * done / FTotal));
    std::fflush(stderr);
  }

  bool FEnabled;
  std::uint32_t FTotal;
  std::chrono::steady_clock::time_point FLast = std::chrono::steady_clock::now();
};

// Checks covers as pictures. Legacy records often share one cover (the same
// blob referenced by many records): the last cover taken is remembered, so
// the same bytes are not decoded again for every record that carries them.
class TCoverCheck {
public:
  // Why Bytes cannot be a cover, or nothing when they can.
  std::optional<std::string> Problem(const std::string &Bytes) {
    if (!Bytes.empty() && Bytes == FAccepted) return std::nullopt;
    const TPictureCheck check = CheckPicture(Bytes);
    if (check.Verdict == pcTooBig) return "the cover is too big: " + check.Reason;
    if (check.Verdict != pcPicture)
      return "the cover (" + std::to_string(Bytes.size()) + " bytes) does not decode as a picture";
    FAccepted = Bytes;
    return std::nullopt;
  }

private:
  std::string FAccepted;
};

// Converts one source value for the record field `target`, taking over its
// bytes (a big memo or cover is never copied); returns the problem's
// description when the value breaks the field's rules.
std::optional<std::string> Convert(const TReviewField &target, TParadoxValue &&value,
                                   TFieldValue &out, TCoverCheck &covers) {
  out = TFieldValue();
  if (value.Kind == pvNull) return std::nullopt;
  switch (target.DataType) {
  case ftSmallint: {
    double v = value.Kind == pvInteger ? static_cast<double>(value.Integer) : value.Float;
    if (!std::isfinite(v) || v != std::floor(v)) return Number(v) + " is not a whole number";
    if (v < -32768 || v > 32767) return Number(v) + " is outside the 16-bit range -32768 to 32767";
    out = static_cast<std::int64_t>(v);
    return std::nullopt;
  }
  case ftCurrency: {
    double v = value.Kind == pvInteger ? static_cast<double>(value.Integer) : value.Float;
    if (!std::isfinite(v)) return std::string("the amount is not a finite number");
    out = v;
    return std::nullopt;
  }
  case ftString: {
    std::size_t length = CodePoints(value.Data);
    if (length > static_cast<std::size_t>(target.Size))
      return "the text has " + std::to_string(length) + " characters, more than the field's " +
             std::to_string(target.Size);
    out = std::move(value.Data);
    return std::nullopt;
  }
  case ftMemo:
    out = std::move(value.Data);
    return std::nullopt;
  case ftGraphic: {
    if (auto problem = covers.Problem(value.Data)) return problem;
    out = std::move(value.Data);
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
  // DIR first: a wrong directory or an existing table is reported before the
  // source is read.
  const std::string target = NewTablePath(directory);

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
  TNewTable out(directory, "import");
  out.Exec("BEGIN IMMEDIATE");
  std::optional<TReviewInserter> insert(std::in_place, out.Db());

  TImportSummary summary;
  summary.Target = target;
  TProgress progress(options.Progress, table.RecordCount());
  TRecordValues bound(ReviewFieldCount);
  TCoverCheck covers;
  while (table.Next()) {
    if (gInterrupted) throw std::runtime_error("interrupted; nothing was imported");
    std::uint32_t recNo = table.RecNo();
    progress.Step(recNo);
    std::optional<std::string> problem;
    try {
      for (int t = 0; t < ReviewFieldCount && !problem; ++t) {
        if (sourceOf[t] < 0) {
          bound[static_cast<std::size_t>(t)] = TFieldValue();
        } else if (auto why = Convert(ReviewFields[t], table.Value(sourceOf[t]),
                                      bound[static_cast<std::size_t>(t)], covers)) {
          problem = Quoted(source) + ": record " + std::to_string(recNo) + ", field '" +
                    fields[static_cast<std::size_t>(sourceOf[t])].Name + "': " + *why;
        }
        if (!problem && ReviewFields[t].Required &&
            std::holds_alternative<std::monostate>(bound[static_cast<std::size_t>(t)]))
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
    try {
      insert->Add(bound);
    } catch (const std::runtime_error &) {
      out.Fail();
    }
    ++summary.Records;
    if (!std::holds_alternative<std::monostate>(bound[kCover])) ++summary.Covers;
    if (auto *text = std::get_if<std::string>(&bound[kComments])) summary.MemoBytes += text->size();
  }
  insert.reset();
  out.Exec("COMMIT");
  out.Publish();
  return summary;
}

} // namespace tome
