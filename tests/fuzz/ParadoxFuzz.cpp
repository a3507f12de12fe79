// libFuzzer target: the legacy table reader on arbitrary table and blob files.
// The input is the table file's bytes, optionally followed by kSeparator and the
// blob file's bytes. Whatever the bytes, the reader must end (a looped chain is
// an error, not a hang), stay inside its buffers, and either read every value or
// throw its own error with a message; texts it returns are valid UTF-8.
#include "ParadoxTable.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lp;

namespace {

constexpr std::string_view kSeparator = "\n--blob file--\n";

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsUtf8(const std::string &s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::size_t split = input.find(kSeparator);
  std::string db(input.substr(0, split));
  std::unique_ptr<TParadoxSource> blobs;
  if (split != std::string_view::npos)
    blobs = ParadoxMemory("fuzz.mb", std::string(input.substr(split + kSeparator.size())));
  try {
    TParadoxTable table(ParadoxMemory("fuzz.db", db), std::move(blobs));
    std::uint32_t records = 0;
    while (table.Next()) {
      Check(table.RecNo() == ++records && records <= table.RecordCount());
      for (std::size_t i = 0; i < table.Fields().size(); ++i) {
        try {
          TParadoxValue v = table.Value(static_cast<int>(i));
          if (v.Kind == pvText) Check(IsUtf8(v.Data) && !v.Data.empty());
          if (v.Kind == pvBytes) Check(!v.Data.empty());
        } catch (const EParadoxValueError &e) {
          Check(std::string_view(e.what()).find("record ") != std::string_view::npos);
        }
      }
    }
    Check(records == table.RecordCount());
  } catch (const EParadoxError &e) {
    Check(std::string_view(e.what()).starts_with("'fuzz."));
  }
  return 0;
}
