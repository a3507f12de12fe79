#include "FormFields.h"

#include <cstdint>

namespace fieldhub {

std::vector<std::u16string> FieldNames(1);
std::vector<std::u16string> FieldValues(1);

EIntOverflow::EIntOverflow()
    : std::overflow_error("Integer overflow: the request is too long for the form field decoder") {}

namespace {

// The decoder's position is a 16-bit signed integer: reaching 32,768 fails.
constexpr int32_t kMaxPosition = 32767;

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The character of an escape's text (0 to 2 characters): blanks, tabs and
// line feeds are skipped, hex digits read up to the first other character,
// no digit at all gives 0.
char16_t EscapeChar(const char16_t *h, int32_t length) {
  unsigned code = 0;
  for (int32_t k = 0; k < length; ++k) {
    char16_t c = h[k];
    if (c == u' ' || c == u'\t' || c == u'\n') continue;
    int d = HexDigit(c);
    if (d < 0) break;
    code = code * 16 + static_cast<unsigned>(d);
  }
  return AnsiToChar(code);
}

// Advances the position as the 16-bit original did, failing where it overflowed.
inline void Advance(int32_t &i, int32_t by) {
  if (i + by > kMaxPosition) throw EIntOverflow();
  i += by;
}

inline bool IsSpecial(char16_t c) {
  return c == u'%' || c == u'+' || c == u'=' || c == u'&';
}

} // namespace

char16_t AnsiToChar(unsigned code) {
  code &= 0xFF;
  return code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
}

void ParseFormFields(std::u16string_view request) {
  // Reuse the first entries' buffers: the common request has one or a few pairs.
  FieldNames.resize(1);
  FieldValues.resize(1);
  FieldNames[0].clear();
  FieldValues[0].clear();
  if (request.size() > static_cast<size_t>(kMaxPosition)) throw EIntOverflow();

  const int32_t count = static_cast<int32_t>(request.size());
  const char16_t *text = request.data(); // text[i - 1] is the character at position i
  std::u16string *target = &FieldNames.back();
  int32_t i = 1;
  while (i <= count) {
    const char16_t c = text[i - 1];
    switch (c) {
    case u'%': {
      // Both characters after "%" belong to the escape, whatever they are.
      char16_t decoded = EscapeChar(text + i, count - i < 2 ? count - i : 2);
      Advance(i, 2);
      target->push_back(decoded);
      break;
    }
    case u'+':
      target->push_back(u' ');
      break;
    case u'=': {
      Advance(i, 1);
      const bool atEnd = i > count;
      const char16_t d = atEnd ? 0 : text[i - 1];
      if (!atEnd && d == u'&') {
        --i; // an empty value: the "&" is read next as a separator
      } else if (!atEnd && d == u'%') {
        --i; // the escape is decoded by the next iteration, into the value
        target = &FieldValues.back();
      } else {
        // The first value character is taken raw: no "+", no escape, no separator.
        target = &FieldValues.back();
        if (!atEnd) target->push_back(d);
      }
      break;
    }
    case u'&': {
      FieldNames.emplace_back();
      FieldValues.emplace_back();
      Advance(i, 1);
      // The first character of a name is taken raw, whatever it is.
      target = &FieldNames.back();
      if (i <= count) target->push_back(text[i - 1]);
      break;
    }
    default: {
      // A run of ordinary characters is appended at once; only its last
      // character can meet the limit, by the increase below.
      int32_t end = i;
      while (end < count && !IsSpecial(text[end])) ++end;
      target->append(text + i - 1, static_cast<size_t>(end - i + 1));
      i = end;
      break;
    }
    }
    Advance(i, 1);
  }
}

} // namespace fieldhub
