#include "FormFields.h"

#include "detail/FieldStore.h"
#include "detail/Markup.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fieldhub {

thread_local detail::TFieldStore detail::FieldStore;

struct TFieldListAccess {
  static constexpr TFieldList Make(bool values) { return TFieldList(values); }
};
const TFieldList FieldNames = TFieldListAccess::Make(false);
const TFieldList FieldValues = TFieldListAccess::Make(true);

size_t TFieldList::size() const {
  return detail::FieldStore.Count();
}

std::u16string_view TFieldList::operator[](size_t k) const {
  const detail::TFieldStore &store = detail::FieldStore;
  const size_t at = 2 * k + (FValues ? 1 : 0);
  return std::u16string_view(store.Text)
      .substr(store.Bounds[at], store.Bounds[at + 1] - store.Bounds[at]);
}

EIntOverflow::EIntOverflow()
    : std::overflow_error("Integer overflow: the request is too long for the form field decoder") {}

namespace {

// The decoder's position is a 16-bit signed integer: reaching 32,768 fails.
constexpr int32_t kMaxPosition = 32767;

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Digit values of the hexadecimal digits, kSkip for the blanks an escape may
// hold, kStop for every other character below 0x80.
constexpr int8_t kSkip = -2, kStop = -1;
struct THexTable {
  int8_t Value[0x80];
  constexpr THexTable() : Value{} {
    for (int c = 0; c < 0x80; ++c) Value[c] = kStop;
    for (int c = 0; c < 10; ++c) Value[u'0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) {
      Value[u'A' + c] = static_cast<int8_t>(10 + c);
      Value[u'a' + c] = static_cast<int8_t>(10 + c);
    }
    Value[u' '] = Value[u'\t'] = Value[u'\n'] = kSkip;
  }
};
constexpr THexTable kHex;

// The character of an escape's text (0 to 2 characters): blanks, tabs and
// line feeds are skipped, hex digits read up to the first other character,
// no digit at all gives 0.
char16_t EscapeChar(const char16_t *h, int32_t length) {
  // The usual escape: two digits.
  if (length == 2 && h[0] < 0x80 && h[1] < 0x80) {
    const int high = kHex.Value[h[0]], low = kHex.Value[h[1]];
    if (high >= 0 && low >= 0) return AnsiToChar(static_cast<unsigned>(high * 16 + low));
  }
  unsigned code = 0;
  for (int32_t k = 0; k < length; ++k) {
    const int d = h[k] < 0x80 ? kHex.Value[h[k]] : kStop;
    if (d == kSkip) continue;
    if (d == kStop) break;
    code = code * 16 + static_cast<unsigned>(d);
  }
  return AnsiToChar(code);
}

// Advances the 16-bit position, failing where it would pass 32,767.
inline void Advance(int32_t &i, int32_t by) {
  if (i + by > kMaxPosition) throw EIntOverflow();
  i += by;
}

// The characters that end a run of plainly copied ones.
inline bool EndsRun(char16_t c) {
  return c == u'%' || c == u'=' || c == u'&';
}

} // namespace

char16_t AnsiToChar(unsigned code) {
  code &= 0xFF;
  return (code & 0xE0) == 0x80 ? kCp1252High[code - 0x80] : static_cast<char16_t>(code);
}

void ParseFormFields(std::u16string_view request) {
  detail::TFieldStore &store = detail::FieldStore;
  // The lists restart as one pair, empty name and value; a request too long
  // for the 16-bit counters leaves them so.
  if (request.size() > static_cast<size_t>(kMaxPosition)) {
    store.Bounds.assign(3, 0);
    store.Used = 3;
    throw EIntOverflow();
  }
  // Room for the most any request of this length can make: one pair per
  // character read, one character per character read (the page builder may
  // read a little past the last field).
  if (store.Bounds.size() < 2 * request.size() + 3) store.Bounds.resize(2 * request.size() + 3);
  if (store.Text.size() < request.size() + detail::kReadSlack)
    store.Text.resize(request.size() + detail::kReadSlack);
  uint32_t *const firstBound = store.Bounds.data();
  uint32_t *bound = firstBound;
  *bound++ = 0;
  bool valueMode = false;
  // Closes the current pair at `at`: an unfinished name gets an empty value.
  auto closePair = [&](size_t at) {
    if (!valueMode) *bound++ = static_cast<uint32_t>(at);
    *bound++ = static_cast<uint32_t>(at);
  };

  const int32_t count = static_cast<int32_t>(request.size());
  const char16_t *text = request.data(); // text[i - 1] is the character at position i
  char16_t *const base = store.Text.data();
  char16_t *out = base;
  int32_t i = 1;
  try {
    while (i <= count) {
      const char16_t c = text[i - 1];
      switch (c) {
      case u'%': {
        // Both characters after "%" belong to the escape, whatever they are.
        char16_t decoded;
        if (i + 2 <= count && text[i] < 0x80 && text[i + 1] < 0x80 && kHex.Value[text[i]] >= 0 &&
            kHex.Value[text[i + 1]] >= 0)
          decoded =
              AnsiToChar(static_cast<unsigned>(kHex.Value[text[i]] * 16 + kHex.Value[text[i + 1]]));
        else
          decoded = EscapeChar(text + i, count - i < 2 ? count - i : 2);
        Advance(i, 2);
        *out++ = decoded;
        break;
      }
      case u'=': {
        Advance(i, 1);
        const bool atEnd = i > count;
        const char16_t d = atEnd ? 0 : text[i - 1];
        if (!atEnd && d == u'&') {
          --i; // an empty value: the "&" is read next as a separator
          break;
        }
        if (!valueMode) {
          valueMode = true;
          *bound++ = static_cast<uint32_t>(out - base);
        }
        if (!atEnd && d == u'%') {
          --i; // the escape is decoded by the next iteration, into the value
        } else if (!atEnd) {
          // The first value character is taken raw: no "+", no escape, no separator.
          *out++ = d;
        }
        break;
      }
      case u'&': {
        closePair(static_cast<size_t>(out - base));
        valueMode = false;
        Advance(i, 1);
        // The first character of a name is taken raw, whatever it is.
        if (i <= count) *out++ = text[i - 1];
        break;
      }
      default: {
        // A run of ordinary characters ("+" is a space) is copied in one
        // loop; only its last character can meet the limit, by the increase
        // below.
        const char16_t *p = text + i - 1, *end = text + count;
#if defined(__SSE2__)
        // Eight at a time: the output never runs ahead of the input, so a
        // whole block always fits the buffer even when the run ends inside it.
        const __m128i percent = _mm_set1_epi16(u'%'), equals = _mm_set1_epi16(u'='),
                      amp = _mm_set1_epi16(u'&'), plus = _mm_set1_epi16(u'+'),
                      space = _mm_set1_epi16(u' ');
        while (end - p >= 8) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
          const __m128i isPlus = _mm_cmpeq_epi16(v, plus);
          _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                           _mm_or_si128(_mm_andnot_si128(isPlus, v), _mm_and_si128(isPlus, space)));
          const int stop = _mm_movemask_epi8(
              _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, percent), _mm_cmpeq_epi16(v, equals)),
                           _mm_cmpeq_epi16(v, amp)));
          if (stop) {
            const int taken = __builtin_ctz(static_cast<unsigned>(stop)) / 2;
            out += taken;
            p += taken;
            break;
          }
          out += 8;
          p += 8;
        }
#endif
        while (p < end && !EndsRun(*p)) {
          *out++ = *p == u'+' ? u' ' : *p;
          ++p;
        }
        i = static_cast<int32_t>(p - text);
        break;
      }
      }
      Advance(i, 1);
    }
  } catch (const EIntOverflow &) {
    closePair(static_cast<size_t>(out - base));
    store.Used = static_cast<size_t>(bound - firstBound);
    throw;
  }
  closePair(static_cast<size_t>(out - base));
  store.Used = static_cast<size_t>(bound - firstBound);
}

} // namespace fieldhub
