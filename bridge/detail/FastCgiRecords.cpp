/*
 * Reads and writes FastCGI records in memory, without doing any input or output itself. Received
 * bytes go through SplitRecord first, and the content it yields goes to ParseBeginRequest,
 * ParseParams or AnswerManagement according to the record type. Parsed names, values and contents
 * are views into the caller's bytes, so that buffer must stay unchanged while they are used. The
 * writing functions append to a string, which lets several records be collected before sending.
 */
#include "detail/FastCgiRecords.h"

#include <algorithm>

namespace bridge::detail::fastcgi {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMaxContent = 65535;

unsigned Byte(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// Writes version 1, the id and length with the high byte first, and no padding. Only 16 bits of
// LENGTH are stored, so callers must keep it within kMaxContent.
void PutHeader(std::string &out, unsigned char type, std::uint16_t id, std::size_t length) {
  const char header[kHeaderSize] = {1,
                                    static_cast<char>(type),
                                    static_cast<char>(id >> 8),
                                    static_cast<char>(id & 0xFF),
                                    static_cast<char>(length >> 8),
                                    static_cast<char>(length & 0xFF),
                                    0,
                                    0};
  out.append(header, kHeaderSize);
}

// One length of a name-value pair; false when BYTES ends inside it.
bool ReadLength(std::string_view &bytes, std::size_t &length) {
  if (bytes.empty()) return false;
  // A clear top bit means the length is this one byte, 0 to 127; a set one announces four bytes
  // with 31 usable bits. For example, 80 00 00 C8 is 200.
  if (Byte(bytes, 0) < 0x80) {
    length = Byte(bytes, 0);
    bytes.remove_prefix(1);
    return true;
  }
  if (bytes.size() < 4) return false;
  length = ((Byte(bytes, 0) & 0x7F) << 24) | (Byte(bytes, 1) << 16) | (Byte(bytes, 2) << 8) |
           Byte(bytes, 3);
  bytes.remove_prefix(4);
  return true;
}

void PutLength(std::string &out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<char>(length));
    return;
  }
  // The top bit marks the long form for the reader, so 127 takes one byte and 128 becomes 80 00 00
  // 80.
  out.push_back(static_cast<char>(0x80 | ((length >> 24) & 0x7F)));
  out.push_back(static_cast<char>((length >> 16) & 0xFF));
  out.push_back(static_cast<char>((length >> 8) & 0xFF));
  out.push_back(static_cast<char>(length & 0xFF));
}

} // namespace

// RECORD is written only when a whole record is present, padding included. Content bytes 01 02 and
// padding 6 give a length of 258 and a size of 272, which is how far the caller must advance to
// reach the next record.
TSplit SplitRecord(std::string_view bytes, TRecord &record) {
  if (bytes.size() < kHeaderSize) return TSplit::spIncomplete;
  if (Byte(bytes, 0) != 1) return TSplit::spMalformed;
  const std::size_t length = (Byte(bytes, 4) << 8) | Byte(bytes, 5);
  const std::size_t size = kHeaderSize + length + Byte(bytes, 6);
  if (bytes.size() < size) return TSplit::spIncomplete;
  record.Type = static_cast<unsigned char>(Byte(bytes, 1));
  record.RequestId = static_cast<std::uint16_t>((Byte(bytes, 2) << 8) | Byte(bytes, 3));
  record.Content = bytes.substr(kHeaderSize, length);
  record.Size = size;
  return TSplit::spRecord;
}

bool ParseBeginRequest(std::string_view content, TBeginRequest &out) {
  if (content.size() != 8) return false;
  out.Role = static_cast<std::uint16_t>((Byte(content, 0) << 8) | Byte(content, 1));
  out.KeepConnection = (Byte(content, 2) & 1) != 0;
  return true;
}

// On false, OUT keeps the pairs read before the fault, so callers must go by the result.
bool ParseParams(std::string_view bytes, TParams &out) {
  out.clear();
  while (!bytes.empty()) {
    std::size_t nameLength = 0, valueLength = 0;
    if (!ReadLength(bytes, nameLength) || !ReadLength(bytes, valueLength)) return false;
    // Subtracting after the first test avoids a sum that could overflow: with 10 bytes left and a
    // name of 4, a value may have at most 6.
    if (nameLength > bytes.size() || valueLength > bytes.size() - nameLength) return false;
    out.emplace_back(bytes.substr(0, nameLength), bytes.substr(nameLength, valueLength));
    bytes.remove_prefix(nameLength + valueLength);
  }
  return true;
}

// Splits the text to fit the 16-bit length: 70000 bytes become records of 65535 and 4465. The
// empty record at the end closes the stream, so the text must be passed whole, and an empty text
// writes just that record.
void PutStream(std::string &out, unsigned char stream, std::uint16_t id, std::string_view text) {
  while (!text.empty()) {
    const std::size_t part = std::min(text.size(), kMaxContent);
    PutHeader(out, stream, id, part);
    out.append(text.substr(0, part));
    text.remove_prefix(part);
  }
  PutHeader(out, stream, id, 0);
}

void PutEndRequest(std::string &out, std::uint16_t id, unsigned char status) {
  PutHeader(out, kEndRequest, id, 8);
  // STATUS fills the lowest of the four application status bytes; the zero after them is the
  // protocol status for a completed request.
  const char body[8] = {0, 0, 0, 0, static_cast<char>(status), 0, 0, 0};
  out.append(body, sizeof body);
}

void AnswerManagement(const TRecord &record, std::string &out) {
  if (record.Type != kGetValues) {
    PutHeader(out, kUnknownType, 0, 8);
    const char body[8] = {static_cast<char>(record.Type), 0, 0, 0, 0, 0, 0, 0};
    out.append(body, sizeof body);
    return;
  }
  TParams asked;
  std::string values;
  // A malformed list gets a result record without values instead of no answer.
  if (ParseParams(record.Content, asked)) {
    for (const auto &[name, ignored] : asked) {
      std::string_view value;
      if (name == "FCGI_MPXS_CONNS") value = "0";
      if (name == "FCGI_MAX_CONNS" || name == "FCGI_MAX_REQS") value = "1024";
      // One record holds the answer: a list that repeats names gets no more.
      if (value.empty() || values.size() > kMaxContent - 64) continue;
      PutLength(values, name.size());
      PutLength(values, value.size());
      values.append(name).append(value);
    }
  }
  PutHeader(out, kGetValuesResult, 0, values.size());
  out.append(values);
}

} // namespace bridge::detail::fastcgi
