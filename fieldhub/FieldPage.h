// The response page builder: the HTML page that lists the decoded fields.
#pragma once

#include <cstddef>
#include <string>

namespace fieldhub {

// The page for the calling thread's current FieldNames/FieldValues: eight
// fixed lines, one line per pair (name, ": ", value, " < BR > "), "</BODY>",
// and "</HTML>" with no line break after it; lines end in CR LF.
// Names and values are HTML-escaped (& < > " ' become entities) so a decoded
// value can never become markup in the visitor's browser; every other
// character, NUL, CR and LF included, goes in unchanged.
std::u16string BuildFieldPage();

// Appends the same page to `out` (one allocation at most); for callers that
// put a header block in front.
void AppendFieldPage(std::u16string &out);

// The same page written into memory the caller provides, for a response
// built straight into its final string: FieldPageLength is its length in
// characters; WriteFieldPage writes exactly `length` (which must be what
// FieldPageLength gave for the same lists) characters from `out` on and
// returns their end. Nothing past that end is touched.
size_t FieldPageLength();
char16_t *WriteFieldPage(char16_t *out, size_t length);

} // namespace fieldhub
