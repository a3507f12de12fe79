#include "detail/HttpHead.h"

#include <algorithm>
#include <utility>

namespace bridge::detail {

namespace {

constexpr std::size_t kMaxExtensionBytes = 4096;
constexpr std::size_t kMaxTrailerBytes = 8192;
constexpr unsigned kMaxSizeDigits = 16;

bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return IsTokenChar(c); });
}

// A field value may hold visible characters, spaces, tabs and bytes from
// 0x80 up; never NUL, CR, LF or another control character.
bool IsFieldValueChar(unsigned char c) {
  return c == '\t' || (c >= 0x20 && c != 0x7F);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == y; });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// One field line: `token ":" OWS value OWS`. A space before the colon, an
// empty name, a line that starts with a blank (an obsolete folded
// continuation) or a control character makes it malformed.
bool SplitFieldLine(std::string_view line, std::string_view &name, std::string_view &value) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  name = line.substr(0, colon);
  if (!IsToken(name)) return false;
  value = line.substr(colon + 1);
  if (!std::all_of(value.begin(), value.end(),
                   [](char c) { return IsFieldValueChar(static_cast<unsigned char>(c)); }))
    return false;
  value = TrimBlanks(value);
  return true;
}

// Calls FN with each non-empty element of a comma-separated field value,
// trimmed. Empty elements are allowed by the list syntax and skipped.
template <typename TFn> void ForEachElement(std::string_view value, TFn fn) {
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view element = TrimBlanks(value.substr(0, comma));
    if (!element.empty()) fn(element);
    if (comma == std::string_view::npos) return;
    value.remove_prefix(comma + 1);
  }
}

// 1*DIGIT, saturating at UINT64_MAX; false for anything else (a sign, a
// blank inside, an empty text).
bool ParseDecimal(std::string_view text, std::uint64_t &value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "HTTP/" DIGIT "." DIGIT.
bool ParseVersion(std::string_view text, unsigned &major, unsigned &minor) {
  if (text.size() != 8 || text.substr(0, 5) != "HTTP/" || text[6] != '.') return false;
  if (text[5] < '0' || text[5] > '9' || text[7] < '0' || text[7] > '9') return false;
  major = static_cast<unsigned>(text[5] - '0');
  minor = static_cast<unsigned>(text[7] - '0');
  return true;
}

// Splits TARGET into its path and query. An absolute form ("http://host/p?q")
// loses its scheme and authority, and an empty path there ("http://host",
// "http://host?q") means "/". False when no path is left (an authority that
// is empty).
bool SplitTarget(std::string_view target, std::string_view &path, std::string_view &query) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!StartsWithNoCase(target, scheme)) continue;
    const std::size_t end = target.find_first_of("/?", scheme.size());
    if (end == scheme.size()) return false;
    if (end == std::string_view::npos || target[end] == '?') {
      path = "/";
      query = end == std::string_view::npos ? std::string_view() : target.substr(end + 1);
      return true;
    }
    target.remove_prefix(end);
    break;
  }
  const std::size_t question = target.find('?');
  path = target.substr(0, question);
  query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  return !path.empty();
}

} // namespace

std::size_t FindHeadEnd(std::string_view bytes, std::size_t &scanned) {
  const std::size_t n = std::min(bytes.size(), kMaxHeadBytes);
  // A CR last time may have had its LF arrive since: look at it again.
  for (std::size_t i = scanned > 0 ? scanned - 1 : 0; i < n; ++i) {
    if (bytes[i] == '\r') {
      if (i + 1 < n && bytes[i + 1] != '\n') return kMalformedHead;
    } else if (bytes[i] == '\n') {
      if (i == 0 || bytes[i - 1] != '\r') return kMalformedHead;
      if (i >= 3 && bytes[i - 2] == '\n') return i + 1;
    }
  }
  scanned = n;
  return 0;
}

unsigned ParseRequestHead(std::string_view head, THttpHead &out) {
  out = THttpHead();
  // Empty lines before the request line are tolerated, as clients that end a
  // body with an extra CR LF send them.
  while (head.substr(0, 2) == "\r\n") head.remove_prefix(2);

  std::size_t end = head.find("\r\n");
  if (end == std::string_view::npos) return 400;
  const std::string_view line = head.substr(0, end);
  head.remove_prefix(end + 2);

  // Request line: method SP target SP version, single spaces.
  const std::size_t space1 = line.find(' ');
  const std::size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
  if (space2 == std::string_view::npos) return 400;
  out.Method = line.substr(0, space1);
  const std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = line.substr(space2 + 1);
  if (!IsToken(out.Method) || target.empty()) return 400;
  // Only visible ASCII: a NUL, CR, LF, space, DEL or byte from 0x80 up in a
  // target would reach the application as something other than was sent.
  if (!std::all_of(target.begin(), target.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
      }))
    return 400;
  unsigned major = 0;
  if (!ParseVersion(version, major, out.Minor)) return 400;
  if (major != 1) return 505;
  if (!SplitTarget(target, out.Path, out.Query)) return 400;

  std::size_t fields = 0, hosts = 0, chunked = 0;
  bool haveLength = false, haveCoding = false, unknownCoding = false;
  bool badLength = false, close = false, keepAlive = false, badExpect = false;
  bool haveType = false;
  while (!head.empty()) {
    end = head.find("\r\n");
    const std::string_view field = head.substr(0, end);
    head.remove_prefix(end + 2);
    if (field.empty()) break; // the closing empty line
    if (++fields > kMaxHeaderFields) return 431;
    std::string_view name, value;
    if (!SplitFieldLine(field, name, value)) return 400;
    if (EqualsNoCase(name, "host")) {
      ++hosts;
    } else if (EqualsNoCase(name, "content-length")) {
      // A list of equal values is one length; anything else cannot be told
      // apart from a request hiding another in its body.
      bool any = false;
      ForEachElement(value, [&](std::string_view element) {
        std::uint64_t length = 0;
        any = true;
        if (!ParseDecimal(element, length) || (haveLength && length != out.ContentLength))
          badLength = true;
        out.ContentLength = length;
        haveLength = true;
      });
      if (!any) badLength = true;
    } else if (EqualsNoCase(name, "transfer-encoding")) {
      haveCoding = true;
      ForEachElement(value, [&](std::string_view coding) {
        if (EqualsNoCase(coding, "chunked"))
          ++chunked;
        else
          unknownCoding = true;
      });
    } else if (EqualsNoCase(name, "connection")) {
      ForEachElement(value, [&](std::string_view option) {
        if (EqualsNoCase(option, "close")) close = true;
        if (EqualsNoCase(option, "keep-alive")) keepAlive = true;
      });
    } else if (EqualsNoCase(name, "expect")) {
      if (EqualsNoCase(value, "100-continue"))
        out.ExpectContinue = true;
      else
        badExpect = true;
    } else if (EqualsNoCase(name, "content-type") && !haveType) {
      out.ContentType = value;
      haveType = true;
    }
  }

  if (hosts > 1 || (out.Minor >= 1 && hosts == 0)) return 400;
  if (badLength) return 400;
  if (haveCoding) {
    // Either framing alone is unambiguous; both together, or a coding an
    // HTTP/1.0 peer cannot have meant, is how requests are smuggled.
    if (haveLength || out.Minor == 0) return 400;
    if (unknownCoding) return 501;
    if (chunked != 1) return 400;
    out.Body = TBodyKind::bkChunked;
  } else if (haveLength && out.ContentLength > 0) {
    out.Body = TBodyKind::bkLength;
  }
  if (badExpect) return 417;
  if (out.Minor == 0) out.ExpectContinue = false;
  out.KeepAlive = !close && (out.Minor >= 1 || keepAlive);
  return 0;
}

void TChunkedBody::Reset() {
  // Swapped rather than assigned, so that a trailer line's buffer is freed.
  TChunkedBody fresh;
  std::swap(*this, fresh);
}

TChunkedBody::TState TChunkedBody::Feed(std::string &in, std::string *body, std::size_t maxBody) {
  auto fail = [&](unsigned status) {
    FStatus = status;
    return csError;
  };
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n) {
    const char c = in[i];
    const auto u = static_cast<unsigned char>(c);
    if (FStep >= stExtGap && FStep <= stExtQuoteEnd && ++FLineBytes > kMaxExtensionBytes)
      return fail(400);
    switch (FStep) {
    case stSize: {
      const int digit = HexValue(c);
      if (digit >= 0) {
        if (++FDigits > kMaxSizeDigits) return fail(400);
        FLeft = FLeft * 16 + static_cast<unsigned>(digit);
        if (FLeft > maxBody - std::min<std::uint64_t>(maxBody, FTotal)) return fail(413);
        break;
      }
      if (FDigits == 0) return fail(400);
      FLineBytes = 0;
      FGapAfterName = false;
      if (c == ';')
        FStep = stExtNameStart;
      else if (IsBlank(c))
        FStep = stExtGap;
      else if (c == '\r')
        FStep = stSizeEnd;
      else
        return fail(400);
      break;
    }
    case stExtGap:
      // Blanks are allowed only before a ";" (or an "=" after a name), never
      // before the line's end.
      if (c == ';')
        FStep = stExtNameStart;
      else if (c == '=' && FGapAfterName)
        FStep = stExtValueStart;
      else if (!IsBlank(c))
        return fail(400);
      break;
    case stExtNameStart:
      if (IsTokenChar(u))
        FStep = stExtName;
      else if (!IsBlank(c))
        return fail(400);
      break;
    case stExtName:
      if (c == ';') {
        FStep = stExtNameStart;
      } else if (c == '=') {
        FStep = stExtValueStart;
      } else if (IsBlank(c)) {
        FStep = stExtGap;
        FGapAfterName = true;
      } else if (c == '\r') {
        FStep = stSizeEnd;
      } else if (!IsTokenChar(u)) {
        return fail(400);
      }
      break;
    case stExtValueStart:
      if (c == '"')
        FStep = stExtQuoted;
      else if (IsTokenChar(u))
        FStep = stExtToken;
      else if (!IsBlank(c))
        return fail(400);
      break;
    case stExtToken:
    case stExtQuoteEnd:
      if (c == ';') {
        FStep = stExtNameStart;
      } else if (IsBlank(c)) {
        FStep = stExtGap;
        FGapAfterName = false;
      } else if (c == '\r') {
        FStep = stSizeEnd;
      } else if (FStep == stExtQuoteEnd || !IsTokenChar(u)) {
        return fail(400);
      }
      break;
    case stExtQuoted:
      // A quoted value ends at its quote; the line's end before it means the
      // quote is unbalanced.
      if (c == '"')
        FStep = stExtQuoteEnd;
      else if (c == '\\')
        FStep = stExtEscape;
      else if (!IsFieldValueChar(u))
        return fail(400);
      break;
    case stExtEscape:
      if (!IsFieldValueChar(u)) return fail(400);
      FStep = stExtQuoted;
      break;
    case stSizeEnd:
      if (c != '\n') return fail(400);
      FStep = FLeft == 0 ? stTrailer : stData;
      FLine.clear();
      break;
    case stData: {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(FLeft, n - i));
      if (body) body->append(in, i, take);
      FTotal += take;
      FLeft -= take;
      i += take;
      if (FLeft == 0) FStep = stDataCr;
      continue;
    }
    case stDataCr:
      if (c != '\r') return fail(400);
      FStep = stDataLf;
      break;
    case stDataLf:
      if (c != '\n') return fail(400);
      FStep = stSize;
      FDigits = 0;
      break;
    case stTrailer: {
      if (++FTrailerBytes > kMaxTrailerBytes) return fail(400);
      const bool crPending = !FLine.empty() && FLine.back() == '\r';
      if (c == '\n') {
        if (!crPending) return fail(400);
        FLine.pop_back();
        if (FLine.empty()) {
          in.erase(0, i + 1);
          return csDone;
        }
        std::string_view name, value;
        if (!SplitFieldLine(FLine, name, value)) return fail(400);
        FLine.clear();
      } else {
        if (crPending) return fail(400);
        FLine.push_back(c);
      }
      break;
    }
    }
    ++i;
  }
  in.erase(0, i);
  return csMore;
}

} // namespace bridge::detail
