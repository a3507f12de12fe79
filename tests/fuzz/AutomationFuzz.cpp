// libFuzzer target: the automation layer's readers of outside input. The
// version information reader gets arbitrary files (as `autobridge info` may),
// the block parser, GUID parser, progid check and UTF-8 decoder arbitrary
// text. Each must answer yes or no without crashing or reading out of bounds;
// what they accept must round-trip.
#include "BStr.h"
#include "Guid.h"
#include "Registry.h"
#include "VersionInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace lp;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// One scratch file per process, removed when the fuzzer ends.
struct TScratch {
  std::string Path = "/tmp/automation-fuzz-" + std::to_string(::getpid()) + ".elf";
  ~TScratch() { std::remove(Path.c_str()); }
};

const std::string &ScratchFile() {
  static const TScratch scratch;
  return scratch.Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);

  TVersionInfo info;
  std::string why;
  if (ParseVersionInfo(text, &info, &why)) {
    TVersionInfo again;
    Check(ParseVersionInfo(text, &again, &why) && again.Strings == info.Strings);
  } else {
    Check(!why.empty());
  }

  // An ELF file as bytes on disk: only inputs that start like one, since
  // writing a file per input is slow (the fuzzer learns the magic itself).
  static const std::string kElfMagic("\x7f"
                                     "ELF");
  FILE *file = text.starts_with(kElfMagic) ? std::fopen(ScratchFile().c_str(), "wb") : nullptr;
  if (file) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (!ReadVersionInfo(ScratchFile(), &info, &why)) Check(!why.empty());
  }

  GUID guid{};
  if (ParseGuid(text, &guid)) {
    GUID back{};
    Check(ParseGuid(FormatGuid(guid), &back) && back == guid);
  }

  if (IsValidProgId(text)) {
    Check(text.find('/') == std::string::npos && text.find("..") == std::string::npos);
  }

  std::u16string wide;
  if (Utf8ToUtf16(text, &wide)) Check(Utf16ToUtf8(wide) == text);
  return 0;
}
