/*
 * Converts UTF-16 to UTF-8 in a single pass: the output string is grown once to the worst-case
 * size, filled through a raw pointer and trimmed to the bytes written, so text already in it stays
 * in front.
 */
#include "detail/Utf8Body.h"

namespace bridge {

void AppendUtf8(std::u16string_view text, std::string &out) {
  const std::size_t start = out.size();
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
      if (c <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the increment consumes the low
        // half.
        c = 0x10000 + ((c - 0xD800) << 10) + (*s++ - 0xDC00);
        *p++ = static_cast<char>(0xF0 | (c >> 18));
        *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      // An unpaired half, even one ending the text, takes the three-byte path as EF BF BD.
      c = 0xFFFD;
    }
    *p++ = static_cast<char>(0xE0 | (c >> 12));
    *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

} // namespace bridge
