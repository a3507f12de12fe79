// Version information of a server library, readable from the library file
// without loading or running it.
//
// A server embeds one block of text in its own ELF section ".automation_version"
// with AUTOMATION_VERSION_INFO. The block is lines of "key=value":
//   language=0x0409            language of the strings (hex)
//   charset=1200               1200 = UTF-16 strings (the classic Unicode marker)
//   fileversion=1.0.0.0        four 16-bit numbers
//   productversion=1.0.0.0
//   string:FileVersion=1.00    one line per string item, value may be empty
// ReadVersionInfo opens the file, walks the ELF section headers and parses the
// block; the library's code never runs, so `autobridge info` is safe on any file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lp {

// Embeds `text` (a string literal in the format above) in the library file.
// Use once per library, at namespace scope in one source file.
#define AUTOMATION_VERSION_INFO(text)                                                              \
  [[gnu::used, gnu::section(".automation_version")]] static const char kAutomationVersionInfo[] =  \
      text

inline constexpr const char *kVersionInfoSection = ".automation_version";

struct TVersionInfo {
  uint16_t Language = 0;
  uint16_t CharSet = 0;
  std::array<uint16_t, 4> FileVersion{};
  std::array<uint16_t, 4> ProductVersion{};
  // String items in file order (key, value).
  std::vector<std::pair<std::string, std::string>> Strings;

  // The value of string item `key`, or nullptr when absent.
  const std::string *Find(std::string_view key) const;
};

// Parses a block. Returns false with *error set ("line 3: ...") on a malformed
// line, an unknown key, a missing required key or a duplicate string key.
bool ParseVersionInfo(std::string_view text, TVersionInfo *out, std::string *error);

// Reads the block from the ELF file at `path` (64-bit, either byte order; the
// file is only read, never mapped executable). False with *error set when the
// file cannot be read, is not ELF, is truncated or corrupt, has no such section
// (a library without version information), or the block is malformed.
bool ReadVersionInfo(const std::string &path, TVersionInfo *out, std::string *error);

// Human-readable form: "Language: 0x0409", "FileVersion (binary): 1.0.0.0", then
// one "Key: value" line per string item, each line ending in "\n".
std::string FormatVersionInfo(const TVersionInfo &info);

} // namespace lp
