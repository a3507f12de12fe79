// tomeview: creates, fills, exports, imports and copies review tables. A
// LOCATION is a directory (the table file tomeview.db in it) or a database
// server's connection URI (the table tomeview there).
//
//   tomeview create LOCATION                      an empty table
//   tomeview sample LOCATION [--count N]          sample reviews, or N generated ones
//   tomeview export LOCATION [--format csv|json]  every record to standard output
//   tomeview import SOURCE LOCATION [--skip-bad] [--code-page N]
//                                                 a legacy table into a new table
//   tomeview copy FROM TO                         a whole table into a new one
//   tomeview find LOCATION TEXT [--format text|json]
//                                                 the reviews holding TEXT
//   tomeview list LOCATION [--sort [-]FIELD] [--min-rating N] [--format text|json]
//                                                 reviews in an order, or filtered
//   tomeview check LOCATION                       wrong check digits, doubled ISBNs
//
// Exit status: 0 on success, 1 when the command failed, 2 on a usage error.
#include "DataSet.h"
#include "DbError.h"
#include "ParadoxCodePages.h"
#include "PgEngine.h"
#include "ProgramOptions.h"
#include "TomeCopy.h"
#include "TomeExport.h"
#include "TomeFind.h"
#include "TomeImport.h"
#include "TomeSample.h"
#include "TomeSchema.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lp;

namespace {

const char *kUsage =
    "usage: tomeview create LOCATION\n"
    "       tomeview sample LOCATION [--count N]\n"
    "       tomeview export LOCATION [--format csv|json]\n"
    "       tomeview import SOURCE LOCATION [--skip-bad] [--code-page N]\n"
    "       tomeview copy FROM TO\n"
    "       tomeview find LOCATION TEXT [--format text|json]\n"
    "       tomeview list LOCATION [--sort [-]FIELD] [--min-rating N] [--format text|json]\n"
    "       tomeview check LOCATION\n"
    "A LOCATION is a directory (the table file tomeview.db in it) or a\n"
    "database server's connection URI, postgresql://[USER@]HOST[:PORT]/DATABASE\n"
    "[?PARAMETER=VALUE&...] (service, sslmode, ...: the client library's\n"
    "parameters). Keep passwords in ~/.pgpass or a service file, not in the URI.\n";

struct TUsageError {
  std::string Message;
};

// Parses a count: decimal digits only, at most 100 million.
std::int64_t ParseCount(const std::string &text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw TUsageError{"--count needs a whole number from 0 to 100000000, not '" + text + "'"};
  std::int64_t n = std::stoll(text);
  if (n > 100000000) throw TUsageError{"--count may be at most 100000000"};
  return n;
}

int Create(const std::string &location) {
  tome::TNewCollection(location, "create").Publish();
  return 0;
}

int Sample(int argc, char **argv, const std::string &dir, const std::vector<std::string> &opts) {
  bool generated = false;
  std::int64_t count = 0;
  for (std::size_t i = 0; i < opts.size(); ++i) {
    if (opts[i] == "--count" && i + 1 < opts.size()) {
      generated = true;
      count = ParseCount(opts[++i]);
    } else {
      throw TUsageError{"unexpected argument '" + opts[i] + "'"};
    }
  }
  // Built beside the target and moved into place when complete: a failed or
  // killed run never leaves a half-filled table under the table's name.
  tome::TNewCollection table(dir, "sample");
  if (generated) {
    tome::AddGeneratedReviews(table, count);
  } else {
    // The covers draw text, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir; // Qt wants one and warns without it
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QGuiApplication app(argc, argv);
    tome::AddSampleReviews(table);
  }
  table.Publish();
  return 0;
}

// Opens DIR's table exclusively and read-only: nothing is written, and the
// program cannot change it meanwhile.
void OpenForReading(TTable &table, const std::string &dir) {
  table.SetDatabaseName(QString::fromLocal8Bit(dir.c_str()));
  table.SetTableName(QString::fromLatin1(tome::kTableFile));
  table.SetExclusive(true);
  table.SetReadOnly(true);
  table.Open();
}

int Export(const std::string &dir, const std::vector<std::string> &opts) {
  tome::TExportFormat format = tome::efCsv;
  for (std::size_t i = 0; i < opts.size(); ++i) {
    if (opts[i] == "--format" && i + 1 < opts.size()) {
      const std::string &f = opts[++i];
      if (f == "csv")
        format = tome::efCsv;
      else if (f == "json")
        format = tome::efJson;
      else
        throw TUsageError{"--format must be csv or json, not '" + f + "'"};
    } else {
      throw TUsageError{"unexpected argument '" + opts[i] + "'"};
    }
  }
  TTable table(nullptr);
  OpenForReading(table, dir);
  tome::ExportTable(table, format, stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw std::runtime_error("cannot write the export to standard output");
  return 0;
}

tome::TListFormat ParseListFormat(const std::string &text) {
  if (text == "text") return tome::lfText;
  if (text == "json") return tome::lfJson;
  throw TUsageError{"--format must be text or json, not '" + text + "'"};
}

void FlushOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw std::runtime_error("cannot write to standard output");
}

int Find(const std::string &dir, const std::vector<std::string> &opts) {
  if (opts.empty()) throw TUsageError{"missing text to find"};
  tome::TListFormat format = tome::lfText;
  for (std::size_t i = 1; i < opts.size(); ++i) {
    if (opts[i] == "--format" && i + 1 < opts.size())
      format = ParseListFormat(opts[++i]);
    else
      throw TUsageError{"unexpected argument '" + opts[i] + "'"};
  }
  TTable table(nullptr);
  OpenForReading(table, dir);
  tome::FindReviews(table, QString::fromLocal8Bit(opts[0].c_str()), format, stdout);
  FlushOutput();
  return 0;
}

int List(const std::string &dir, const std::vector<std::string> &opts) {
  tome::TListOptions options;
  for (std::size_t i = 0; i < opts.size(); ++i) {
    if (opts[i] == "--format" && i + 1 < opts.size()) {
      options.Format = ParseListFormat(opts[++i]);
    } else if (opts[i] == "--sort" && i + 1 < opts.size()) {
      options.SortField = opts[++i];
    } else if (opts[i] == "--min-rating" && i + 1 < opts.size()) {
      const std::string &text = opts[++i];
      if (text.empty() || text.size() > 5 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        throw TUsageError{"--min-rating needs a whole number, not '" + text + "'"};
      options.MinRating = std::stoi(text);
    } else {
      throw TUsageError{"unexpected argument '" + opts[i] + "'"};
    }
  }
  TTable table(nullptr);
  OpenForReading(table, dir);
  try {
    tome::ListReviews(table, options, stdout);
  } catch (const std::invalid_argument &e) {
    throw TUsageError{e.what()};
  }
  FlushOutput();
  return 0;
}

int Check(const std::string &dir, const std::vector<std::string> &opts) {
  if (!opts.empty()) throw TUsageError{"unexpected argument '" + opts[0] + "'"};
  TTable table(nullptr);
  OpenForReading(table, dir);
  tome::CheckIsbns(table, stdout);
  FlushOutput();
  return 0;
}

int Import(const std::string &source, const std::vector<std::string> &rest) {
  if (rest.empty()) throw TUsageError{"missing directory"};
  tome::TImportOptions options;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (rest[i] == "--skip-bad") {
      options.SkipBad = true;
    } else if (rest[i] == "--code-page" && i + 1 < rest.size()) {
      const std::string &text = rest[++i];
      if (text.empty() || text.size() > 5 ||
          text.find_first_not_of("0123456789") != std::string::npos ||
          !IsKnownCodePage(std::stoi(text))) {
        std::string known;
        for (int page : KnownCodePages())
          known += (known.empty() ? "" : ", ") + std::to_string(page);
        throw TUsageError{"--code-page must be one of " + known + ", not '" + text + "'"};
      }
      options.CodePage = std::stoi(text);
    } else {
      throw TUsageError{"unexpected argument '" + rest[i] + "'"};
    }
  }
  options.Progress = ::isatty(STDERR_FILENO) != 0;
  // Into a server by way of a table file in a private temporary directory: the
  // import's checks and its summary stay one, and the server's table appears
  // whole or not at all.
  const std::string &target = rest[0];
  std::optional<QTemporaryDir> staging;
  if (lp::IsServerLocation(target)) staging.emplace();
  tome::TImportSummary s =
      tome::ImportTable(source, staging ? staging->path().toStdString() : target, options, stderr);
  if (staging) {
    tome::CopyTable(staging->path().toStdString(), target);
    s.Target = lp::MaskedLocation(target);
  }
  std::printf("imported '%s' into '%s'\n"
              "  records:    %llu\n"
              "  covers:     %llu\n"
              "  memo bytes: %llu\n"
              "  skipped:    %llu\n",
              source.c_str(), s.Target.c_str(), static_cast<unsigned long long>(s.Records),
              static_cast<unsigned long long>(s.Covers),
              static_cast<unsigned long long>(s.MemoBytes),
              static_cast<unsigned long long>(s.Skipped));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (int i = 1; i < argc; ++i) lp::HidePasswordInArgument(argv[i]);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("tomeview: creates, fills, exports, imports, copies, searches and checks review\n"
                "tables.\n\n%s\n"
                "Options:\n  -h, --help     Show this help and exit.\n"
                "  -v, --version  Show the version and exit.\n",
                kUsage);
    return 0;
  }
  if (!args.empty() && (args[0] == "--version" || args[0] == "-v")) {
    std::printf("tomeview %s\n", ProgramVersion().toStdString().c_str());
    return 0;
  }
  try {
    if (args.size() < 2) throw TUsageError{"missing command or location"};
    std::vector<std::string> opts(args.begin() + 2, args.end());
    const std::string &command = args[0], &dir = args[1];
    if (command == "create") {
      if (!opts.empty()) throw TUsageError{"unexpected argument '" + opts[0] + "'"};
      return Create(dir);
    }
    if (command == "sample") return Sample(argc, argv, dir, opts);
    if (command == "export") return Export(dir, opts);
    if (command == "import") return Import(dir, opts);
    if (command == "find") return Find(dir, opts);
    if (command == "list") return List(dir, opts);
    if (command == "check") return Check(dir, opts);
    if (command == "copy") {
      if (opts.size() != 1)
        throw TUsageError{opts.empty() ? "missing target"
                                       : "unexpected argument '" + opts[1] + "'"};
      const std::int64_t n = tome::CopyTable(dir, opts[0]);
      std::printf("copied %lld reviews\n", static_cast<long long>(n));
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    throw TUsageError{"unknown command '" + command + "'"};
  } catch (const TUsageError &e) {
    std::fprintf(stderr, "tomeview: %s\n%s", e.Message.c_str(), kUsage);
    return 2;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tomeview: %s\n", e.what());
    return 1;
  }
}
