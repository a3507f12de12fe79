/*
 * Turns a library's UTF-16 response text into a content type, a list of header fields and a UTF-8
 * body. SplitResponse first searches for the empty line that closes the header block, then walks
 * the block line by line, and finally converts what follows it. ParseHeaderLine checks each line's
 * characters before narrowing them, and lines that fail are skipped rather than reported. No state
 * is kept between calls.
 */
#include "detail/HeaderBlock.h"

#include <BStr.h>

#include <algorithm>
#include <array>

using namespace lp;

namespace bridge::detail {

namespace {

bool IsTokenChar(char16_t c) {
  if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  return std::u16string_view(u"!#$%&'*+-.^_`|~").find(c) != std::u16string_view::npos;
}

bool IsValueChar(char16_t c) {
  return (c >= 0x20 && c <= 0x7E) || c == u'\t';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
           return lower(x) == lower(y);
         });
}

// Fields the server itself decides: letting a library set them would let it
// break the framing of a kept-alive connection or pose as another status.
bool IsServerOwned(std::string_view name) {
  static constexpr std::array<std::string_view, 9> owned = {
      "content-length", "transfer-encoding", "connection", "keep-alive", "upgrade", "te", "trailer",
      "status",         "proxy-connection"};
  return std::any_of(owned.begin(), owned.end(),
                     [&](std::string_view o) { return EqualsNoCase(name, o); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsToken(std::string_view s) {
  // A char that is negative where char is signed widens to 0xFF80 or above, so bytes outside ASCII
  // never count as token characters.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return IsTokenChar(c); });
}

// "text/html; charset=windows-1252; x=y" -> "text/html; x=y; charset=utf-8";
// empty when the media type is not `type "/" subtype`.
std::string WithUtf8Charset(std::string_view value) {
  const std::string_view media = Trim(value.substr(0, value.find(';')));
  const std::size_t slash = media.find('/');
  if (slash == std::string_view::npos || !IsToken(media.substr(0, slash)) ||
      !IsToken(media.substr(slash + 1)))
    return {};
  std::string out;
  std::size_t start = 0;
  bool first = true;
  // The bound is inclusive so that a trailing ";" yields one last empty part, which is dropped.
  // After the final part start becomes size + 1, which ends the loop.
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view part = Trim(value.substr(start, end - start));
    const std::string_view key = Trim(part.substr(0, part.find('=')));
    if (first) {
      out.append(part);
    } else if (!part.empty() && !EqualsNoCase(key, "charset")) {
      out.append("; ").append(part);
    }
    first = false;
    start = end + 1;
  }
  out.append("; charset=utf-8");
  return out;
}

} // namespace

bool ParseHeaderLine(std::u16string_view line, std::string &name, std::string &value) {
  const std::size_t colon = line.find(u':');
  if (colon == 0 || colon == std::u16string_view::npos) return false;
  if (!std::all_of(line.begin(), line.begin() + colon, IsTokenChar)) return false;
  // CR and LF fail this test, so an accepted value cannot start another header line.
  if (!std::all_of(line.begin() + colon + 1, line.end(), IsValueChar)) return false;
  // Both checks have passed, so every character is ASCII and narrowing loses nothing. On a false
  // return name and value are left untouched.
  name.assign(line.begin(), line.begin() + colon);
  std::string raw(line.begin() + colon + 1, line.end());
  value = Trim(raw);
  return true;
}

TResponseParts SplitResponse(std::u16string_view text) {
  TResponseParts parts;
  // Find the empty line first: without one there is no header block at all.
  std::size_t bodyStart = std::u16string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t nl = text.find(u'\n', pos);
    if (nl == std::u16string_view::npos) break;
    // For "A\r\n\r\nB" the second line has pos 3 and nl 4 with a CR at 3, so the body starts at 5.
    const bool empty = nl == pos || (nl == pos + 1 && text[pos] == u'\r');
    if (empty) {
      bodyStart = nl + 1;
      break;
    }
    pos = nl + 1;
  }
  if (bodyStart == std::u16string_view::npos) {
    parts.ContentType = "text/plain; charset=utf-8";
    AppendUtf8(text, parts.Body);
    return parts;
  }

  std::string name, value;
  for (std::size_t pos = 0; pos < bodyStart;) {
    // The block ends just after a line feed, so this search always finds one and nl is never npos
    // here.
    const std::size_t nl = text.find(u'\n', pos);
    std::u16string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || !ParseHeaderLine(line, name, value) || IsServerOwned(name)) continue;
    if (EqualsNoCase(name, "content-type")) {
      // An empty or malformed type leaves ContentType empty, so a later Content-Type line can
      // still fill it.
      if (parts.ContentType.empty() && !value.empty()) parts.ContentType = WithUtf8Charset(value);
      continue;
    }
    parts.Headers.emplace_back(name, value);
  }
  if (parts.ContentType.empty()) parts.ContentType = "text/plain; charset=utf-8";
  AppendUtf8(text.substr(bodyStart), parts.Body);
  return parts;
}

} // namespace bridge::detail
