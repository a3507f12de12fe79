// libFuzzer target: the FastCGI record layer and the FastCGI front's session
// with a class that echoes its request. The record layer: a record split
// off lies within the bytes and its size covers its content; name-value
// pairs read back as written; a stream written splits back into its text.
// The session is fed the rest of the input whole and cut as its first byte
// says (see Pieces.h): both must send the same records and end alike.
#include "Pieces.h"
#include "detail/FastCgiRecords.h"
#include "detail/Sessions.h"

namespace {

using namespace bridge;
using namespace bridge::detail::fastcgi;
using bridge::fuzz::Check;

void CheckRecords(std::string_view bytes) {
  TRecord record;
  while (SplitRecord(bytes, record) == TSplit::spRecord) {
    Check(record.Size >= 8 + record.Content.size() && record.Size <= bytes.size());
    Check(record.Content.data() == bytes.data() + 8);
    TParams params;
    if (ParseParams(record.Content, params)) {
      std::size_t total = 0;
      for (const auto &[name, value] : params) total += name.size() + value.size();
      Check(total <= record.Content.size());
    }
    std::string answer;
    if (record.RequestId == 0) {
      AnswerManagement(record, answer);
      TRecord reply;
      Check(SplitRecord(answer, reply) == TSplit::spRecord && reply.Size == answer.size());
    }
    bytes.remove_prefix(record.Size);
  }
  // A stream of any text splits back into records that carry it whole.
  std::string stream;
  PutStream(stream, kStdout, 7, bytes);
  std::string text;
  std::string_view rest = stream;
  while (SplitRecord(rest, record) == TSplit::spRecord && !record.Content.empty()) {
    Check(record.Type == kStdout && record.RequestId == 7);
    text.append(record.Content);
    rest.remove_prefix(record.Size);
  }
  Check(text == bytes && rest.size() == 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  CheckRecords(bytes);
  const auto [whole, cut] = fuzz::DriveWholeAndCut(detail::NewFastCgiSession, data[0], bytes);
  Check(whole == cut);
  return 0;
}
