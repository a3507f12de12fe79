// The FastCGI front on a real loopback socket, fed records as a web server
// (or something posing as one) sends them: a request and its answer, two
// requests on a kept connection, a second request while one is open, the
// management query, an aborted request, and connections that send nothing or
// too little. The record layer's parameter reading is a table. nginx in
// front of the bridge is tested end to end in tests/e2e.
#include "FastCgiFront.h"
#include "EchoInvoker.h"
#include "Invoker.h"
#include "Loopback.h"
#include "RequestHandler.h"
#include "detail/FastCgiRecords.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace bridge {
namespace {

using namespace detail;
using namespace detail::fastcgi;
using namespace std::literals;

// Builds one record: version 1, type, id and content length with the high byte first, padding
// length, a reserved zero, then content and padding. The length field has two bytes, so CONTENT
// may hold at most 65,535 bytes. "a=1" gives 8 + 3 + 3 = 14 bytes; empty content gives 11, and
// such a record ends a parameter or input stream.
std::string Record(unsigned char type, std::uint16_t id, std::string_view content) {
  std::string out;
  out.push_back(1);
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(id >> 8));
  out.push_back(static_cast<char>(id & 0xFF));
  out.push_back(static_cast<char>(content.size() >> 8));
  out.push_back(static_cast<char>(content.size() & 0xFF));
  out.push_back(3); // padding, as some servers send it
  out.push_back(0);
  // The three zeros must match the padding length in the header, or the reader would look for the
  // next record at the wrong byte.
  return out.append(content).append(3, '\0');
}

std::string Begin(std::uint16_t id, bool keep, std::uint16_t role = kResponder) {
  const char body[8] = {static_cast<char>(role >> 8), static_cast<char>(role & 0xFF),
                        static_cast<char>(keep ? 1 : 0)};
  // The length is given because the body holds zero bytes: a view made from the pointer alone
  // would end at the role's high byte. The five bytes after the flag are zero from the
  // initializer.
  return Record(kBeginRequest, id, std::string_view(body, 8));
}

// Both lengths come before both texts. A length below 128 takes one byte; a longer one takes four,
// high byte first, with the top bit set as the mark. So 300 (0x12C) becomes 80 00 01 2C, and an
// empty value still has its one zero length byte.
std::string Pair(std::string_view name, std::string_view value) {
  std::string out;
  for (std::size_t length : {name.size(), value.size()}) {
    if (length < 128) {
      out.push_back(static_cast<char>(length));
    } else {
      out.push_back(static_cast<char>(0x80 | (length >> 24)));
      out.push_back(static_cast<char>((length >> 16) & 0xFF));
      out.push_back(static_cast<char>((length >> 8) & 0xFF));
      out.push_back(static_cast<char>(length & 0xFF));
    }
  }
  return out.append(name).append(value);
}

// A whole POST of BODY to /demo.echo/Any as request ID.
std::string Post(std::uint16_t id, bool keep, std::string_view body) {
  const std::string params = Pair("REQUEST_METHOD", "POST") +
                             Pair("REQUEST_URI", "/demo.echo/Any") +
                             Pair("CONTENT_TYPE", "application/x-www-form-urlencoded") +
                             Pair("CONTENT_LENGTH", std::to_string(body.size()));
  // An empty record closes each stream. For an empty BODY the data record is left out, since it
  // would itself be the end of the input and the closing record would then come twice.
  return Begin(id, keep) + Record(kParams, id, params) + Record(kParams, id, "") +
         (body.empty() ? "" : Record(kStdin, id, body)) + Record(kStdin, id, "");
}

struct TAnswer {
  std::uint16_t Id = 0;
  std::string Stdout;
  // A received status is one byte, 0 to 255, so -1 shows that no END_REQUEST came.
  int Status = -1; // the protocol status of END_REQUEST
};

// The web server's end of a connection. One read can bring several records, so FIn keeps what is
// left over for the next call. The peer owns its descriptor and closes it when destroyed.
class TPeer {
public:
  explicit TPeer(unsigned port) : FFd(ConnectLoopback(static_cast<uint16_t>(port))) {
    EXPECT_GE(FFd, 0);
  }
  ~TPeer() { close(FFd); }

  void Send(std::string_view bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into a failed expectation instead of a
    // signal that ends the test process.
    EXPECT_EQ(send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // The next record, waiting at most ten seconds; false when the server
  // closed first.
  bool Next(TRecord &record, std::string &content) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      // The buffer is tried before the socket: a record that came with an earlier one would
      // otherwise wait for bytes that may never arrive.
      if (SplitRecord(FIn, record) == TSplit::spRecord) {
        // The content is copied out before the erase, which moves the bytes in FIn. Afterwards the
        // record refers to the caller's string.
        content.assign(record.Content);
        record.Content = content;
        FIn.erase(0, record.Size);
        return true;
      }
      pollfd one{FFd, POLLIN, 0};
      // Waiting in steps of 100 ms lets the deadline be checked between them.
      if (std::chrono::steady_clock::now() > until || poll(&one, 1, 100) < 0) return false;
      // A hang-up goes on to recv too, so bytes still queued are read before the end is seen.
      if (!(one.revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t got = recv(FFd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      FIn.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // STDOUT up to END_REQUEST of one request.
  TAnswer Answer() {
    TAnswer answer;
    TRecord record;
    std::string content;
    while (Next(record, content)) {
      answer.Id = record.RequestId;
      if (record.Type == kStdout) answer.Stdout += content;
      if (record.Type == kEndRequest) {
        // The body of END_REQUEST starts with four bytes of application status; the protocol
        // status is the fifth.
        answer.Status = static_cast<unsigned char>(content[4]);
        break;
      }
    }
    return answer;
  }

  // True when the server closes the connection within ten seconds.
  bool Closed() {
    TRecord record;
    std::string content;
    return !Next(record, content);
  }

private:
  int FFd = -1;
  std::string FIn;
};

class FastCgiFrontTest : public testing::Test {
protected:
  void SetUp() override {
    TSocketServerOptions options;
    // One worker makes the idle test strict: a single connection holding it would block every
    // other request.
    options.Threads = 1;
    // Well below the ten seconds a peer waits, so a timeout shows up within one call of Next.
    options.TimeoutSeconds = 2;
    std::string error;
    // Port 0 lets the system choose a free port, which the tests read from Front.Port().
    ASSERT_TRUE(Front.Start("127.0.0.1:0", options, error)) << error;
  }

  // The order matters: each member is built on the one before, and destruction runs backwards, so
  // the front goes while its handler and invoker still exist.
  TEchoInvoker Invoker;
  TRequestHandler Handler{Invoker, 64, nullptr};
  TFastCgiFront Front{Handler};
};

TEST_F(FastCgiFrontTest, AnswersRequestsOnAKeptConnection) {
  TPeer peer(Front.Port());
  for (const char *body : {"a=1", "b=2"}) {
    // Id 7 is used again once its first request has ended.
    peer.Send(Post(7, true, body));
    const TAnswer answer = peer.Answer();
    EXPECT_EQ(answer.Id, 7);
    EXPECT_EQ(answer.Status, kRequestComplete);
    EXPECT_TRUE(answer.Stdout.starts_with("Status: 200 OK\r\n")) << answer.Stdout;
    EXPECT_TRUE(answer.Stdout.ends_with("\r\n\r\n"s + body)) << answer.Stdout;
  }
  peer.Send(Post(8, false, "c=3"));
  EXPECT_TRUE(peer.Answer().Stdout.ends_with("c=3"));
  EXPECT_TRUE(peer.Closed()) << "without keep-connection the server closes";
}

TEST_F(FastCgiFrontTest, RefusesASecondRequestOnTheConnectionAndAnswersTheFirst) {
  TPeer peer(Front.Port());
  const std::string first = Post(1, true, "a=1");
  // The cut falls before the body record, so request 1 has all its parameters but stays open while
  // request 2 begins.
  const std::size_t stdinAt = first.rfind(Record(kStdin, 1, "a=1"));
  peer.Send(first.substr(0, stdinAt) + Begin(2, true));
  const TAnswer refused = peer.Answer();
  EXPECT_EQ(refused.Id, 2);
  EXPECT_EQ(refused.Status, kCantMultiplex);
  peer.Send(first.substr(stdinAt));
  const TAnswer answer = peer.Answer();
  EXPECT_EQ(answer.Id, 1);
  EXPECT_TRUE(answer.Stdout.ends_with("a=1")) << answer.Stdout;
}

TEST_F(FastCgiFrontTest, AnswersManagementAbortAndUnknownRoles) {
  TPeer peer(Front.Port());
  // Id 0 marks a management record. The name the front knows is answered; the other is left out of
  // the result.
  peer.Send(Record(kGetValues, 0, Pair("FCGI_MPXS_CONNS", "") + Pair("FCGI_OTHER", "")));
  TRecord record;
  std::string content;
  ASSERT_TRUE(peer.Next(record, content));
  EXPECT_EQ(record.Type, kGetValuesResult);
  EXPECT_EQ(content, Pair("FCGI_MPXS_CONNS", "0"));

  peer.Send(Begin(3, true) + Record(kAbortRequest, 3, ""));
  TAnswer answer = peer.Answer();
  EXPECT_EQ(answer.Id, 3);
  EXPECT_EQ(answer.Status, kRequestComplete);
  EXPECT_TRUE(answer.Stdout.empty());

  peer.Send(Begin(4, true, 2)); // the authorizer role
  answer = peer.Answer();
  EXPECT_EQ(answer.Id, 4);
  EXPECT_EQ(answer.Status, kUnknownRole);
}

TEST_F(FastCgiFrontTest, BodyOverTheLimitIsReadAndAnswered413) {
  TPeer peer(Front.Port());
  // One byte over the fixture's limit of 64.
  peer.Send(Post(5, false, std::string(65, 'x')));
  EXPECT_TRUE(peer.Answer().Stdout.starts_with("Status: 413 ")) << "limit is 64 bytes";
}

// Idle and slow connections hold no worker: with more of them open than the
// front has threads, a request is still answered; and each is closed once
// the timeout (2 s) has passed.
TEST_F(FastCgiFrontTest, IdleAndSlowConnectionsTimeOutAndBlockNothing) {
  std::vector<std::unique_ptr<TPeer>> idle;
  for (int k = 0; k < 8; ++k) idle.push_back(std::make_unique<TPeer>(Front.Port()));
  std::vector<std::unique_ptr<TPeer>> slow;
  for (int k = 0; k < 8; ++k) {
    slow.push_back(std::make_unique<TPeer>(Front.Port()));
    // The begin record is 8 + 8 + 3 = 19 bytes, so 20 bytes open a request and stop one byte into
    // the next header.
    slow.back()->Send(Post(1, true, "a=1").substr(0, 20));
  }
  TPeer normal(Front.Port());
  normal.Send(Post(9, false, "n=1"));
  EXPECT_TRUE(normal.Answer().Stdout.ends_with("n=1"));
  for (auto &peer : idle) EXPECT_TRUE(peer->Closed()) << "idle connection left open";
  for (auto &peer : slow) EXPECT_TRUE(peer->Closed()) << "slow connection left open";
}

struct TParamsRow {
  const char *Note;
  std::string Bytes;
  bool Valid;
  std::size_t Pairs;
};

TEST(FastCgiRecords, ReadsNameValuePairs) {
  // The refused rows each lack bytes: "A"/"12" takes five and four are given; 0x80 announces a
  // four-byte length but only two bytes exist; lengths 5 and 1 need six bytes of text and two
  // follow.
  const TParamsRow rows[] = {
      {"none", "", true, 0},
      {"one short", Pair("A", "1"), true, 1},
      {"long value (four-byte length)", Pair("Q", std::string(300, 'q')), true, 1},
      {"empty value", Pair("E", ""), true, 1},
      {"two", Pair("A", "1") + Pair("B", "2"), true, 2},
      {"value cut short", Pair("A", "12").substr(0, 4), false, 0},
      {"four-byte length cut", "\x80\x00"s, false, 0},
      {"length beyond the bytes",
       "\x05\x01"
       "ab"s,
       false, 0},
  };
  for (const TParamsRow &row : rows) {
    TParams params;
    EXPECT_EQ(ParseParams(row.Bytes, params), row.Valid) << row.Note;
    if (row.Valid) {
      EXPECT_EQ(params.size(), row.Pairs) << row.Note;
    }
  }
  TParams params;
  const std::string bytes = Pair("Q", std::string(300, 'q'));
  ASSERT_TRUE(ParseParams(bytes, params));
  EXPECT_EQ(params[0].second, std::string(300, 'q'));
}

TEST(FastCgiRecords, LongStreamsAreSplitIntoRecords) {
  std::string out;
  // 70,000 bytes exceed what one record's length field can state, so the stream has to be split.
  PutStream(out, kStdout, 1, std::string(70000, 's'));
  TRecord record;
  std::size_t total = 0, records = 0;
  for (std::string_view rest = out; SplitRecord(rest, record) == TSplit::spRecord;
       rest.remove_prefix(record.Size), ++records)
    total += record.Content.size();
  EXPECT_EQ(total, 70000u);
  EXPECT_EQ(records, 3u) << "65,535 + 4,465 bytes, then the empty record";
}

} // namespace
} // namespace bridge
