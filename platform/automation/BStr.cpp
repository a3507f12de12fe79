/*
 * Allocates, measures and frees length-prefixed UTF-16 strings on the C heap, and converts text
 * between UTF-8 and UTF-16. Each new string gets its layout from one helper, so freeing and
 * measuring can step back four bytes from the characters to reach the start of the block; a
 * pointer made any other way must not be passed to them. The converters work on standard strings
 * and share no state with the allocators: decoding stops at the first bad sequence, while encoding
 * substitutes and goes on.
 */
#include "BStr.h"

#include <cstdlib>
#include <cstring>

namespace lp {

namespace {

// Longest string whose byte length fits the 32-bit prefix with room to spare.
constexpr uint32_t kMaxLength = 0x7FFFFFFEu / 2;

// The prefix sits right before the characters; the allocation starts there.
uint32_t *Prefix(BSTR text) {
  return reinterpret_cast<uint32_t *>(text) - 1;
}

BSTR Allocate(uint32_t length) {
  if (length > kMaxLength) return nullptr;
  // Three units take 4 + (3 + 1) * 2 = 12 bytes; the prefix then holds 6, since it leaves out both
  // itself and the NUL.
  size_t bytes = sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR);
  auto *block = static_cast<uint32_t *>(std::malloc(bytes));
  if (!block) return nullptr;
  block[0] = length * static_cast<uint32_t>(sizeof(OLECHAR));
  BSTR text = reinterpret_cast<BSTR>(block + 1);
  text[length] = 0;
  return text;
}

} // namespace

BSTR BStrAllocate(uint32_t length) {
  return Allocate(length);
}

BSTR SysAllocString(const OLECHAR *text) {
  // Null input still yields an allocated empty string, so a null result means only that allocation
  // failed.
  if (!text) return SysAllocStringLen(nullptr, 0);
  return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR *text, uint32_t length) {
  BSTR result = Allocate(length);
  if (!result) return nullptr;
  if (text)
    std::memcpy(result, text, static_cast<size_t>(length) * sizeof(OLECHAR));
  else
    std::memset(result, 0, static_cast<size_t>(length) * sizeof(OLECHAR));
  return result;
}

bool SysReAllocStringLen(BSTR *target, const OLECHAR *text, uint32_t length) {
  if (!target) return false;
  // Copy first: `text` may point into the old string.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return false;
  // Freed only once the copy exists, so a failed allocation leaves the caller's string intact.
  SysFreeString(*target);
  *target = fresh;
  return true;
}

void SysFreeString(BSTR text) {
  if (text) std::free(Prefix(text));
}

uint32_t SysStringLen(BSTR text) {
  return text ? *Prefix(text) / static_cast<uint32_t>(sizeof(OLECHAR)) : 0;
}

std::u16string_view BStrView(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

BSTR BStrFrom(std::u16string_view text) {
  // Tested before the cast, which would otherwise wrap a huge size to a small length that passes
  // the later check.
  if (text.size() > kMaxLength) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

bool Utf8ToUtf16(std::string_view text, std::u16string *out) {
  out->clear();
  // Enough for the whole result: no sequence yields more units than it has bytes.
  out->reserve(text.size());
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  while (p < end) {
    uint32_t c = *p++;
    if (c < 0x80) {
      out->push_back(static_cast<char16_t>(c));
      continue;
    }
    int extra;
    uint32_t min;
    // The lead byte gives the number of continuation bytes and the smallest value that needs this
    // form. E2 82 AC keeps 2 from its lead, then becomes 0x82 and finally 0x20AC.
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, c &= 0x07;
    } else {
      return false;
    }
    if (end - p < extra) return false;
    for (int k = 0; k < extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[k] & 0x3F);
    }
    p += extra;
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here; its top ten bits give D83D, its low ten DE00.
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

void AppendUtf8(std::u16string_view text, std::string &out) {
  const size_t start = out.size();
  // Three bytes per unit is the most any unit needs (a pair takes four for two).
  out.resize(start + 3 * text.size());
  char *p = out.data() + start;
  const char16_t *s = text.data();
  const char16_t *const end = s + text.size();
  while (s < end) {
    char32_t c = *s++;
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A high surrogate as the last unit fails the bounds test before *s is read, and is replaced
      // like any other unpaired one.
      if (c <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*s++ - 0xDC00);
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD;
    }
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  // Cuts off the unused part of the worst-case size; what the caller had before start is kept.
  out.resize(static_cast<size_t>(p - out.data()));
}

} // namespace lp
