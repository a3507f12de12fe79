// Splitting an automation library's response text into the HTTP header lines
// it may set and the body. The library's text is not trusted to be well formed:
// only lines that are plainly one header field pass, so nothing a library
// echoes from a request can add headers, split the response or change framing.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridge::detail {

// One header field that may go out: a token name and a value of visible ASCII
// characters, spaces and tabs, trimmed.
using THeaderField = std::pair<std::string, std::string>;

// What a response text turns into.
struct TResponseParts {
  // The media type with "; charset=utf-8" (any charset the library gave is
  // replaced, since the body always goes out as UTF-8). "text/plain;
  // charset=utf-8" when the library set none: text nobody declared as markup is
  // never rendered as markup.
  std::string ContentType;
  // The other header fields, in their order, without Content-Type.
  std::vector<THeaderField> Headers;
  // The body as UTF-8.
  std::string Body;
};

// Splits TEXT. The header block is the run of lines before the first empty line;
// lines end with CR LF or a bare LF. A text without an empty line has no header
// block and is all body. Inside the block a line passes only when it is
// `token ":" value` with a value of visible ASCII, spaces and tabs; a line
// naming a field the server owns (framing, connection handling, the status)
// is dropped, and so is every Content-Type after the first. Never fails.
TResponseParts SplitResponse(std::u16string_view text);

// True when LINE (without its line break) is one well-formed header field
// line; NAME and VALUE then hold the name and the trimmed value.
bool ParseHeaderLine(std::u16string_view line, std::string &name, std::string &value);

} // namespace bridge::detail
