// The FastCGI record layer: splitting received bytes into records, reading
// the begin-request body and name-value pairs, writing stream records and
// end-request records. Pure functions of bytes, tested by tables; the
// session that uses them is in FastCgiFront.cpp.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridge::detail::fastcgi {

// Record types.
inline constexpr unsigned char kBeginRequest = 1, kAbortRequest = 2, kEndRequest = 3, kParams = 4,
                               kStdin = 5, kStdout = 6, kStderr = 7, kData = 8, kGetValues = 9,
                               kGetValuesResult = 10, kUnknownType = 11;
// The one role the bridge plays.
inline constexpr std::uint16_t kResponder = 1;
// Protocol statuses of END_REQUEST.
inline constexpr unsigned char kRequestComplete = 0, kCantMultiplex = 1, kUnknownRole = 3;
// The most parameter bytes one request may carry (nginx sends a few hundred).
inline constexpr std::size_t kMaxParamBytes = 64 * 1024;

// One record as received; Content points into the bytes given to SplitRecord.
struct TRecord {
  unsigned char Type = 0;
  std::uint16_t RequestId = 0;
  std::string_view Content;
  std::size_t Size = 0; // header, content and padding: what to consume
};

enum class TSplit { spRecord, spIncomplete, spMalformed };

// The first record of BYTES: spIncomplete until its header, content and
// padding have all arrived; spMalformed when its version is not 1.
TSplit SplitRecord(std::string_view bytes, TRecord &record);

struct TBeginRequest {
  std::uint16_t Role = 0;
  bool KeepConnection = false;
};

// The body of a BEGIN_REQUEST record (exactly 8 bytes); false otherwise.
bool ParseBeginRequest(std::string_view content, TBeginRequest &out);

// Name-value pairs; the views point into the bytes given to ParseParams.
using TParams = std::vector<std::pair<std::string_view, std::string_view>>;

// Reads the whole parameter stream BYTES (lengths of one byte below 128, or
// four bytes with the top bit set) into OUT. False when the pairs do not
// exactly fill the bytes.
bool ParseParams(std::string_view bytes, TParams &out);

// Appends STREAM's records of request ID carrying TEXT (as many as needed,
// at most 65,535 bytes each) and the empty record that ends the stream.
void PutStream(std::string &out, unsigned char stream, std::uint16_t id, std::string_view text);

// Appends the END_REQUEST record of request ID with application status 0 and
// protocol status STATUS.
void PutEndRequest(std::string &out, std::uint16_t id, unsigned char status);

// Answers a management record (request id 0): GET_VALUES with the values it
// asks for that the bridge knows (it does not multiplex), any other type
// with UNKNOWN_TYPE. Appends the answer to OUT.
void AnswerManagement(const TRecord &record, std::string &out);

} // namespace bridge::detail::fastcgi
