/*
 * Finds the version text in a 64-bit ELF file, turns it into a TVersionInfo and prints such a
 * record as text. ReadVersionInfo checks the file header, loads the section name table, searches
 * the sections by name and hands the matching block to ParseVersionInfo. Sizes claimed by the file
 * are held to fixed caps before buffers are allocated, and to the file's length before anything is
 * read. Failures return false through one helper that also stores the message.
 */
#include "VersionInfo.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace lp {

namespace {

constexpr uint64_t kMaxBlock = 64 * 1024;
constexpr uint64_t kMaxNames = 4 * 1024 * 1024;

// The constant false result lets a caller report and leave in one statement; a null error pointer
// just drops the message.
bool Fail(std::string *error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// The limit must fit 16 bits. Testing it after each digit also prevents overflow: v is at most
// 65535 before the next step, and 65535 * 16 + 15 fits in 32 bits. On failure *out keeps its
// value.
bool ParseUInt(std::string_view text, int base, uint32_t limit, uint16_t *out) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (v > limit) return false;
  }
  *out = static_cast<uint16_t>(v);
  return true;
}

// The first three numbers end at a dot and the fourth takes all that is left. So "1.2.3" fails for
// lack of a third dot, and "1.2.3.4.5" fails because "4.5" is not a number.
bool ParseFour(std::string_view text, std::array<uint16_t, 4> *out) {
  std::array<uint16_t, 4> v{};
  for (int k = 0; k < 4; ++k) {
    size_t dot = k < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    if (!ParseUInt(text.substr(0, dot), 10, 0xFFFF, &v[k])) return false;
    text.remove_prefix(k < 3 ? dot + 1 : dot);
  }
  *out = v;
  return true;
}

// Reads file bytes [offset, offset + size) with bounds checked against the
// file's length, so a corrupt header cannot make us read garbage or allocate
// without limit.
class TFileReader {
public:
  explicit TFileReader(const std::string &path) : FStream(path, std::ios::binary) {
    if (FStream) {
      FStream.seekg(0, std::ios::end);
      FSize = static_cast<uint64_t>(FStream.tellg());
    }
  }
  bool IsOpen() const { return static_cast<bool>(FStream); }
  bool Read(uint64_t offset, uint64_t size, void *out) {
    // Written as a subtraction because offset + size could wrap around; the first test keeps the
    // subtraction itself from wrapping.
    if (offset > FSize || size > FSize - offset) return false;
    FStream.seekg(static_cast<std::streamoff>(offset));
    FStream.read(static_cast<char *>(out), static_cast<std::streamsize>(size));
    return static_cast<bool>(FStream);
  }

private:
  std::ifstream FStream;
  uint64_t FSize = 0;
};

struct TElf {
  bool BigEndian;
  // Gathers the value from its most significant byte down, whatever the host's own byte order. In
  // a little-endian file the bytes 34 12 are taken at index 1, then 0, and give 0x1234. More than
  // 8 bytes would not fit the result.
  uint64_t Get(const unsigned char *p, int bytes) const {
    uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) {
      int index = BigEndian ? k : bytes - 1 - k;
      v = (v << 8) | p[index];
    }
    return v;
  }
};

} // namespace

// The pointer refers into Strings and is good only until that vector changes.
const std::string *TVersionInfo::Find(std::string_view key) const {
  for (const auto &[k, v] : Strings)
    if (k == key) return &v;
  return nullptr;
}

bool ParseVersionInfo(std::string_view text, TVersionInfo *out, std::string *error) {
  // Filled as a local first, so *out keeps its old contents when a line fails or a required key is
  // missing.
  TVersionInfo info;
  bool haveLanguage = false, haveCharSet = false, haveFile = false, haveProduct = false;
  int lineNo = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed: substr took the rest, and this then empties
    // the text and ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    std::string where = "line " + std::to_string(lineNo) + ": ";
    // Blank lines are skipped after being counted, so messages keep the block's real line numbers.
    if (line.empty()) continue;
    // The first '=' splits the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Fail(error, where + "no '='");
    std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "language") {
      if (!value.starts_with("0x") || !ParseUInt(value.substr(2), 16, 0xFFFF, &info.Language))
        return Fail(error, where + "bad language");
      haveLanguage = true;
    } else if (key == "charset") {
      if (!ParseUInt(value, 10, 0xFFFF, &info.CharSet)) return Fail(error, where + "bad charset");
      haveCharSet = true;
    } else if (key == "fileversion") {
      if (!ParseFour(value, &info.FileVersion)) return Fail(error, where + "bad fileversion");
      haveFile = true;
    } else if (key == "productversion") {
      if (!ParseFour(value, &info.ProductVersion)) return Fail(error, where + "bad productversion");
      haveProduct = true;
    } else if (key.starts_with("string:") && key.size() > 7) {
      // 7 is the length of "string:"; a key with nothing after the colon ends up as unknown.
      std::string name(key.substr(7));
      if (info.Find(name)) return Fail(error, where + "duplicate string " + name);
      info.Strings.emplace_back(std::move(name), std::string(value));
    } else {
      return Fail(error, where + "unknown key");
    }
  }
  if (!haveLanguage || !haveCharSet || !haveFile || !haveProduct)
    return Fail(error, "missing language, charset, fileversion or productversion");
  *out = std::move(info);
  return true;
}

bool ReadVersionInfo(const std::string &path, TVersionInfo *out, std::string *error) {
  TFileReader file(path);
  if (!file.IsOpen()) return Fail(error, "cannot open " + path);
  // The ELF64 file header is 64 bytes long, so a shorter file is reported as not ELF.
  unsigned char header[64];
  if (!file.Read(0, sizeof header, header) || std::memcmp(header,
                                                          "\x7f"
                                                          "ELF",
                                                          4) != 0)
    return Fail(error, path + " is not an ELF file");
  // Byte 4 is the file class. The field offsets used below belong to the 64-bit layout.
  if (header[4] != 2) return Fail(error, path + " is not a 64-bit ELF file");
  if (header[5] != 1 && header[5] != 2) return Fail(error, path + ": unknown byte order");
  // Byte order must be settled before any field wider than a byte is read.
  TElf elf{header[5] == 2};
  uint64_t shoff = elf.Get(header + 0x28, 8);
  uint64_t shentsize = elf.Get(header + 0x3A, 2);
  uint64_t shnum = elf.Get(header + 0x3C, 2);
  uint64_t shstrndx = elf.Get(header + 0x3E, 2);
  if (shoff == 0) return Fail(error, path + " has no section headers");
  // Entries may be larger than the 64 bytes read from each; multiplying by shentsize steps over
  // the extra.
  if (shentsize < 64) return Fail(error, path + ": corrupt section header size");

  // The index cap keeps the product small: shentsize is a 16-bit field, so index * shentsize stays
  // below 2^40.
  auto readSection = [&](uint64_t index, unsigned char *sh) {
    return index <= 0xFFFFFFu && file.Read(shoff + index * shentsize, 64, sh);
  };
  unsigned char sh[64];
  // Extended numbering: counts too large for the header live in section 0.
  if (shnum == 0 || shstrndx == 0xFFFF) {
    if (!readSection(0, sh)) return Fail(error, path + ": truncated section headers");
    // Section 0 carries the real count in its size field and the name table's index in its link
    // field.
    if (shnum == 0) shnum = elf.Get(sh + 32, 8);
    if (shstrndx == 0xFFFF) shstrndx = elf.Get(sh + 40, 4);
  }
  // Tested once the extended values are in place. A count of zero fails too, since no index is
  // below it.
  if (shnum > 0xFFFFFF || shstrndx >= shnum)
    return Fail(error, path + ": corrupt section header table");
  if (!readSection(shstrndx, sh)) return Fail(error, path + ": truncated section headers");
  uint64_t namesOffset = elf.Get(sh + 24, 8), namesSize = elf.Get(sh + 32, 8);
  if (namesSize > kMaxNames) return Fail(error, path + ": section name table too large");
  std::string names(namesSize, '\0');
  if (!file.Read(namesOffset, namesSize, names.data()))
    return Fail(error, path + ": truncated section name table");

  const std::string wanted = kVersionInfoSection;
  for (uint64_t k = 0; k < shnum; ++k) {
    if (!readSection(k, sh)) return Fail(error, path + ": truncated section headers");
    uint64_t nameAt = elf.Get(sh, 4);
    // Keeps the pointer below inside the table; a section with a bad name offset is passed over,
    // not treated as an error.
    if (nameAt >= names.size()) continue;
    // c_str() ends in a NUL even when the table's last name is unterminated.
    if (std::strcmp(names.c_str() + nameAt, wanted.c_str()) != 0) continue;
    if (elf.Get(sh + 4, 4) == 8 /* no bits in the file */)
      return Fail(error, path + ": empty version section");
    uint64_t offset = elf.Get(sh + 24, 8), size = elf.Get(sh + 32, 8);
    if (size > kMaxBlock) return Fail(error, path + ": version section too large");
    std::string block(size, '\0');
    if (!file.Read(offset, size, block.data()))
      return Fail(error, path + ": truncated version section");
    // A string literal puts its terminating NUL into the section, so the block is cut at the first
    // NUL before parsing.
    block.resize(std::strlen(block.c_str()));
    std::string why;
    if (!ParseVersionInfo(block, out, &why))
      return Fail(error, path + ": version information " + why);
    // The first section with the wanted name decides; later ones are not looked at.
    return true;
  }
  return Fail(error, path + " has no version information");
}

std::string FormatVersionInfo(const TVersionInfo &info) {
  // Exactly large enough: with each number at its widest the text takes 127 characters plus the
  // NUL. Longer labels need a larger buffer, or the end is cut off.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer,
                "Language: 0x%04X\nCharSet: %u\nFileVersion (binary): %u.%u.%u.%u\n"
                "ProductVersion (binary): %u.%u.%u.%u\n",
                info.Language, info.CharSet, info.FileVersion[0], info.FileVersion[1],
                info.FileVersion[2], info.FileVersion[3], info.ProductVersion[0],
                info.ProductVersion[1], info.ProductVersion[2], info.ProductVersion[3]);
  std::string text = buffer;
  for (const auto &[key, value] : info.Strings) text += key + ": " + value + "\n";
  return text;
}

} // namespace lp
