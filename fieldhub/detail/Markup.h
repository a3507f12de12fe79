// Finding the five characters that the page must write as entities
// (& < > " '), eight at a time where the processor allows: most decoded text
// has none, and the page builder's speed is that of this search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fieldhub::detail {

inline bool IsMarkup(char16_t c) {
  return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
}

// The entity of a markup character.
inline std::u16string_view Entity(char16_t c) {
  switch (c) {
  case u'&':
    return u"&amp;";
  case u'<':
    return u"&lt;";
  case u'>':
    return u"&gt;";
  case u'"':
    return u"&quot;";
  default:
    return u"&#39;";
  }
}

inline char16_t *PutEntity(char16_t *out, char16_t c) {
  const std::u16string_view entity = Entity(c);
  std::memcpy(out, entity.data(), entity.size() * sizeof(char16_t));
  return out + entity.size();
}

// Bytes of text readable beyond the end of any decoded field (the field
// store keeps this slack), so CopyEscaped can load whole blocks.
inline constexpr size_t kReadSlack = 8;
// Characters of the page that always follow a field (at least " < BR > "
// CR LF and "</BODY>" CR LF "</HTML>"), so CopyEscaped can store whole blocks.
inline constexpr size_t kWriteSlack = 8;

// Copies [p, end) to `out` with every markup character written as its
// entity; returns the end of what it wrote. `out` must have room for the
// escaped text (MarkupExtra more characters than the input) plus
// kWriteSlack, and kReadSlack characters past `end` must be readable: blocks
// of eight are loaded and stored whole, and what lies past the field is
// overwritten by what the page puts next.
inline char16_t *CopyEscaped(char16_t *out, const char16_t *p, const char16_t *end) {
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'),
                quot = _mm_set1_epi16(u'"'), apos = _mm_set1_epi16(u'\'');
  while (p < end) {
    const size_t left = static_cast<size_t>(end - p);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                  _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot))),
                     _mm_cmpeq_epi16(v, apos));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (left < 8) mask &= (1u << (2 * left)) - 1;
    if (!mask) {
      const size_t taken = left < 8 ? left : 8;
      p += taken;
      out += taken;
      continue;
    }
    const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask)) / 2;
    p += plain;
    out = PutEntity(out + plain, *p++);
  }
  return out;
#else
  for (; p < end; ++p) {
    if (IsMarkup(*p))
      out = PutEntity(out, *p);
    else
      *out++ = *p;
  }
  return out;
#endif
}

// The number of characters the entities of [p, end) add to it: 4 for each
// "&", 3 for "<" and ">", 5 for a double quote, 4 for "'".
inline size_t MarkupExtra(const char16_t *p, const char16_t *end) {
  size_t extra = 0;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'),
                quot = _mm_set1_epi16(u'"'), apos = _mm_set1_epi16(u'\'');
  const __m128i four = _mm_set1_epi16(4), three = _mm_set1_epi16(3), five = _mm_set1_epi16(5);
  while (end - p >= 8) {
    // Each 16-bit lane gains at most 5 per block: flush before it could wrap.
    __m128i sum = _mm_setzero_si128();
    for (int block = 0; block < 8192 && end - p >= 8; ++block, p += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      __m128i add = _mm_and_si128(_mm_cmpeq_epi16(v, amp), four);
      add = _mm_add_epi16(add, _mm_and_si128(_mm_cmpeq_epi16(v, lt), three));
      add = _mm_add_epi16(add, _mm_and_si128(_mm_cmpeq_epi16(v, gt), three));
      add = _mm_add_epi16(add, _mm_and_si128(_mm_cmpeq_epi16(v, quot), five));
      add = _mm_add_epi16(add, _mm_and_si128(_mm_cmpeq_epi16(v, apos), four));
      sum = _mm_add_epi16(sum, add);
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), sum);
    for (uint16_t lane : lanes) extra += lane;
  }
#endif
  for (; p < end; ++p) {
    switch (*p) {
    case u'&':
    case u'\'':
      extra += 4;
      break;
    case u'<':
    case u'>':
      extra += 3;
      break;
    case u'"':
      extra += 5;
      break;
    default:
      break;
    }
  }
  return extra;
}

} // namespace fieldhub::detail
