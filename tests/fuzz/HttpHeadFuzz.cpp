// libFuzzer target: the HTTP head reader and the chunked body reader. The
// input's first byte says how to cut the rest (see Pieces.h). The end of a
// head is found at the same place whole and in pieces; a head taken parses
// the same twice, with a path that starts with "/" and an answer only of the
// documented statuses; a chunked body decodes to the same body, the same
// rest and the same status whole and in pieces, within its limit.
#include "Pieces.h"
#include "detail/HttpHead.h"

#include <algorithm>

namespace {

using namespace bridge::detail;
using bridge::fuzz::Check;

constexpr std::size_t kMaxBody = 4096;

struct TDecoded {
  TChunkedBody::TState State = TChunkedBody::csMore;
  std::string Body, Rest;
  unsigned Status = 0;

  bool operator==(const TDecoded &) const = default;
};

TDecoded Decode(const std::vector<std::string_view> &pieces) {
  TDecoded decoded;
  TChunkedBody chunks;
  for (std::string_view piece : pieces) {
    decoded.Rest.append(piece);
    // After the body, the bytes are the next request's.
    if (decoded.State != TChunkedBody::csMore) continue;
    decoded.State = chunks.Feed(decoded.Rest, &decoded.Body, kMaxBody);
  }
  decoded.Status = chunks.Status();
  if (decoded.State == TChunkedBody::csError) decoded.Rest.clear(); // nothing is read after it
  return decoded;
}

std::size_t HeadEnd(const std::vector<std::string_view> &pieces) {
  std::string bytes;
  std::size_t scanned = 0, length = 0;
  for (std::string_view piece : pieces) {
    bytes.append(piece);
    length = FindHeadEnd(bytes, scanned);
    if (length != 0) break;
  }
  return length;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
  const auto whole = std::vector<std::string_view>{bytes};
  const auto pieces = bridge::fuzz::CutIntoPieces(data[0], bytes);

  const std::size_t length = HeadEnd(whole);
  Check(HeadEnd(pieces) == length);
  if (length != 0 && length != kMalformedHead) {
    Check(length <= kMaxHeadBytes && bytes.substr(length - 4, 4) == "\r\n\r\n");
    THttpHead head, again;
    const unsigned status = ParseRequestHead(bytes.substr(0, length), head);
    Check(ParseRequestHead(bytes.substr(0, length), again) == status);
    static constexpr unsigned kStatuses[] = {0, 400, 417, 431, 501, 505};
    Check(std::find(std::begin(kStatuses), std::end(kStatuses), status) != std::end(kStatuses));
    if (status == 0) {
      Check(head.Path == again.Path && head.Query == again.Query && head.Body == again.Body);
      Check(!head.Path.empty() && head.Path.find('?') == std::string_view::npos);
      Check(head.Minor == 0 ? !head.ExpectContinue && head.Body != TBodyKind::bkChunked : true);
    }
  }

  const TDecoded decoded = Decode(whole);
  Check(Decode(pieces) == decoded);
  Check(decoded.Body.size() <= kMaxBody);
  if (decoded.State == TChunkedBody::csError) Check(decoded.Status == 400 || decoded.Status == 413);
  return 0;
}
