// libFuzzer target: the HTTP front's session with a class that echoes its
// request, fed the rest of the input whole and cut as its first byte says
// (see Pieces.h): both must send the same answers (the Date field aside, and
// the interim 100 Continue, which depends on the cut) and end alike.
#include "EchoInvoker.h"
#include "Pieces.h"
#include "RequestHandler.h"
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
  static TEchoInvoker invoker;
  static TRequestHandler handler(invoker, 4096, nullptr);
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

  const auto whole = detail::NewHttpSession(handler);
  const std::string once = WithoutDates(fuzz::Drive(*whole, {bytes}, kContinue));
  const auto cut = detail::NewHttpSession(handler);
  const std::string inPieces =
      WithoutDates(fuzz::Drive(*cut, fuzz::CutIntoPieces(data[0], bytes), kContinue));
  Check(once == inPieces);
  return 0;
}
