// Bringing a review table of the legacy desktop database format into tomeview.db.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tome {

struct TImportOptions {
  // Skip records whose values break the record's rules (and records with an
  // unreadable memo or cover), reporting each, instead of stopping.
  bool SkipBad = false;
  // The code page of the source's texts; 0 takes it from the table's header.
  int CodePage = 0;
  // Keep a progress line on standard error (for a terminal).
  bool Progress = false;
};

struct TImportSummary {
  std::string Target;          // the path of the new table file
  std::uint64_t Records = 0;   // records written
  std::uint64_t Covers = 0;    // of them with a cover
  std::uint64_t MemoBytes = 0; // review text written, in UTF-8 bytes
  std::uint64_t Skipped = 0;   // records left out under SkipBad
};

// A record or a field the review table cannot take; the message names the
// source file, the record number where there is one, and the field.
class EImportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads the table file `source` (with its blob file) and writes every record,
// in the source's order, into a new DIR/tomeview.db. Source fields map onto the
// review record by name, ignoring letter case; texts are converted to UTF-8 and
// covers must decode as pictures (their bytes are stored as they are).
//
// Nothing is written unless the whole import succeeds: the table is built in a
// temporary file in DIR and renamed into place at the end, and an existing
// tomeview.db is never replaced (not even by one that appears meanwhile).
// Skipped records are reported on `report`, one line each.
//
// Throws EParadoxError for a damaged or unreadable source, EImportError for a
// field or record that does not fit the review record (records only without
// SkipBad), std::runtime_error when DIR is not a writable directory, already
// holds tomeview.db, or the import is interrupted (SIGINT, SIGTERM). On every
// failure DIR is left as it was.
TImportSummary ImportTable(const std::string &source, const std::string &directory,
                           const TImportOptions &options, std::FILE *report);

} // namespace tome
