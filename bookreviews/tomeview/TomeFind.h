// Finding, listing and checking reviews from the command line.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace lp {
class TTable;
} // namespace lp

namespace tome {

// How found and listed reviews are written: one line a review with its values
// separated by tabs (tabs and line breaks inside a value become blanks), or
// a JSON array of objects keyed by "record" and the field names, null for
// an empty value.
enum TListFormat { lfText, lfJson };

// Writes every review whose Title, Author, ISBN or Publisher holds Text
// (letter case and accents ignored) with its record number, ISBN, Title and
// Author, in table order. Returns the number written. Precondition: the table
// is open. Throws the engine's error when a read fails.
std::int64_t FindReviews(lp::TTable &Table, const QString &Text, TListFormat Format,
                         std::FILE *Out);

struct TListOptions {
  // A field of the record to order by (any letter case; "-" before it orders
  // from the highest down); empty keeps the table's order. Texts order by
  // their folded form, numbers by value, empty values last; reviews that tie
  // keep the table's order.
  std::string SortField;
  // Only reviews whose OverallAssessment is at least this.
  std::optional<int> MinRating;
  TListFormat Format = lfText;
};

// Writes the reviews the options select, in their order: record number,
// ISBN, Title, Author, OverallAssessment, and the sort field when it is none
// of these. Returns the number written. Throws std::invalid_argument for a
// sort field the record lacks or cannot order by (Cover, Comments), the
// engine's error when a read fails.
std::int64_t ListReviews(lp::TTable &Table, const TListOptions &Options, std::FILE *Out);

// Writes a line for every ISBN whose check digit does not fit (ISBN-10 or
// ISBN-13, hyphens and spaces ignored) and for every ISBN that more than one
// review holds (the same book written with or without hyphens, or as ISBN-10
// and ISBN-13), naming the records and titles, then a summary line. Returns
// the number of problems found.
std::int64_t CheckIsbns(lp::TTable &Table, std::FILE *Out);

} // namespace tome
