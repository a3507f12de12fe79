// Globally unique identifiers: the keys of classes, interfaces and type
// libraries in the automation object model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lp {

// A 128-bit identifier in the classic four-field shape. Plain data: copy freely.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID &, const GUID &) = default;
};

using IID = GUID;
using CLSID = GUID;

// The all-zero identifier; never names a real class or interface.
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex digits of
// either case). Returns false and leaves *out untouched on anything else, so a
// registry file cannot smuggle in a half-read identifier.
bool ParseGuid(std::string_view text, GUID *out);

// Formats as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; the form
// the registry files use, so a formatted identifier always parses back.
std::string FormatGuid(const GUID &guid);

} // namespace lp
