// Printing UTF-16 texts in failure messages: UTF-8 with control characters
// and NUL shown as \xNN, so a failing row shows exactly what it held.
#pragma once

#include "BStr.h"

#include <cstdio>
#include <string>
#include <string_view>

using namespace lp;

inline std::string Show(std::u16string_view text) {
  std::string shown;
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
      shown += buffer;
    } else {
      shown += Utf16ToUtf8(std::u16string_view(&c, 1));
    }
  }
  return shown;
}
