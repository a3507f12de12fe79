/*
 * Converts identifiers between their binary fields and hexadecimal text. Parsing settles the
 * length, braces and dashes first, which lets the digit reader index fixed positions without
 * bounds checks of its own, and hands over the result only after every digit has been read.
 */
#include "Guid.h"

#include <cstdio>

namespace lp {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on any non-digit.
bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t *value) {
  uint32_t v = 0;
  for (int k = 0; k < digits; ++k) {
    int d = HexValue(text[pos + k]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

} // namespace

bool ParseGuid(std::string_view text, GUID *out) {
  // At 38 characters the braces are required; removing them leaves the 36-character layout, so one
  // set of offsets serves both forms.
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return false;
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
  GUID g{};
  uint32_t v = 0;
  if (!ReadHex(text, 0, 8, &v)) return false;
  g.Data1 = v;
  if (!ReadHex(text, 9, 4, &v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 14, 4, &v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  for (int k = 0; k < 2; ++k) {
    if (!ReadHex(text, 19 + 2 * k, 2, &v)) return false;
    g.Data4[k] = static_cast<uint8_t>(v);
  }
  // The dash at 23 splits Data4: two bytes come from 19 and 21, the other six from 24 to 34.
  for (int k = 0; k < 6; ++k) {
    if (!ReadHex(text, 24 + 2 * k, 2, &v)) return false;
    g.Data4[2 + k] = static_cast<uint8_t>(v);
  }
  *out = g;
  return true;
}

std::string FormatGuid(const GUID &g) {
  // The text takes 38 characters plus the NUL, so 40 is enough.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buffer;
}

} // namespace lp
