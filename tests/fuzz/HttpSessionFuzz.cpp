// libFuzzer target: the HTTP front's session with a class that echoes its
// request, fed the rest of the input whole and cut as its first byte says
// (see Pieces.h): both must send the same answers (the Date field aside, and
// the interim 100 Continue, which depends on the cut) and end alike.
#include "Pieces.h"
#include "detail/Sessions.h"

namespace {

using namespace bridge;
using bridge::fuzz::Check;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// TEXT without its Date fields, which say when it was sent.
std::string WithoutDates(std::string text) {
  for (std::size_t at; (at = text.find("\r\nDate: ")) != std::string::npos;)
    text.erase(at + 2, text.find("\r\n", at + 2) - at);
  return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  const auto [whole, cut] =
      fuzz::DriveWholeAndCut(detail::NewHttpSession, data[0], bytes, kContinue);
  Check(WithoutDates(whole) == WithoutDates(cut));
  return 0;
}
