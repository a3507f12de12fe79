// Writing the review table out as text.
#pragma once

#include <cstdio>
#include <string>

namespace lp {
class TTable;
} // namespace lp
using namespace lp;

namespace tome {

enum TExportFormat { efCsv, efJson };

// Writes every record of the open table, every field, to `out`.
//
// CSV (RFC 4180): a header line of field names, then one line per record, lines
// ended by CR LF; a value holding a comma, quote, CR or LF is quoted with inner
// quotes doubled. An empty (null) value is an empty unquoted field; empty text
// would be written as "" (the table holds none). Numbers are written so that
// they read back exactly; pictures as base64.
// JSON: an array of objects keyed by field name; null for empty values, numbers
// as numbers, text as UTF-8 strings, pictures as base64 strings.
// Precondition: the table is open. Throws on dataset errors, and
// std::runtime_error naming the record and field for an amount that is not a
// finite number (neither format can carry one as a number); what was written
// before is then incomplete. Write errors are reported by the caller through
// ferror(out).
void ExportTable(TTable &table, TExportFormat format, std::FILE *out);

// Text (UTF-8) as a JSON string literal: quotes, backslashes and control
// characters escaped, everything else as it is.
std::string JsonQuoted(const std::string &text);

} // namespace tome
