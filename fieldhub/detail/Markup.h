// Finding the five characters that the page must write as entities
// (& < > " '), eight at a time where the processor allows: most decoded text
// has none, and the page builder's speed is that of this search.
#pragma once

#ifndef LP_BUILDING_FIELDHUB
#error "detail/ headers are internal to fieldhub; use its public headers"
#endif

#include <cassert>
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

#if defined(__SSE2__)
// Every entity padded to eight characters, so that one 16-byte store writes
// any of them; row 0 (all zero) stands for a plain character, which is put
// into the first lane instead. Length is what each row adds to the output.
struct TEntityRows {
  alignas(16) char16_t Text[6][8];
  uint8_t Length[6];
  uint8_t Row[0x80]; // markup character -> its row; every other one -> 0
  constexpr TEntityRows() : Text{}, Length{1, 5, 4, 4, 6, 5}, Row{} {
    const char16_t *const entities[] = {u"", u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&#39;"};
    for (int row = 1; row < 6; ++row)
      for (int k = 0; entities[row][k]; ++k) Text[row][k] = entities[row][k];
    Row[u'&'] = 1;
    Row[u'<'] = 2;
    Row[u'>'] = 3;
    Row[u'"'] = 4;
    Row[u'\''] = 5;
  }
};
inline constexpr TEntityRows kEntityRows;

// One character, escaped, without a branch: dense markup (a field of "<")
// costs no more than a few instructions per character. Stores 8 characters
// at `out`; returns the end of what it meant to write.
inline char16_t *PutEscaped(char16_t *out, char16_t c) {
  const unsigned plain = c < 0x80 ? 0u : ~0u;
  const unsigned row = kEntityRows.Row[c & 0x7F] & ~plain;
  const unsigned keep = row == 0 ? 0xFFFFu : 0u;
  const __m128i text =
      _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i *>(kEntityRows.Text[row])),
                   _mm_cvtsi32_si128(static_cast<int>(c & keep)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), text);
  return out + kEntityRows.Length[row];
}
#endif

// Copies [p, end) to `out` with every markup character written as its
// entity; returns the end of what it wrote. `out` must have room for the
// escaped text (MarkupExtra more characters than the input) plus
// kWriteSlack, and kReadSlack characters past `end` must be readable: blocks
// of eight are loaded and stored whole, and what lies past the field is
// overwritten by what the page puts next. `outLimit` and `readLimit` are the
// ends of the two buffers, checked in debug builds.
inline char16_t *CopyEscaped(char16_t *out, [[maybe_unused]] const char16_t *outLimit,
                             const char16_t *p, const char16_t *end,
                             [[maybe_unused]] const char16_t *readLimit) {
  assert(end + kReadSlack <= readLimit);
  assert(out + (end - p) + MarkupExtra(p, end) + kWriteSlack <= outLimit);
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi16(u'&'), lt = _mm_set1_epi16(u'<'), gt = _mm_set1_epi16(u'>'),
                quot = _mm_set1_epi16(u'"'), apos = _mm_set1_epi16(u'\'');
  // Short fields (a name such as "a", many of them) cost less character by
  // character than through the block search.
  if (end - p < 4) {
    for (; p < end; ++p) out = PutEscaped(out, *p);
    return out;
  }
  while (p < end) {
    const size_t left = static_cast<size_t>(end - p);
    const size_t taken = left < 8 ? left : 8;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                  _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot))),
                     _mm_cmpeq_epi16(v, apos));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (left < 8) mask &= (1u << (2 * left)) - 1;
    if (!mask) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
      p += taken;
      out += taken;
      continue;
    }
    // A block with markup: character by character, each one store.
    for (const char16_t *blockEnd = p + taken; p < blockEnd; ++p) out = PutEscaped(out, *p);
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

} // namespace fieldhub::detail
