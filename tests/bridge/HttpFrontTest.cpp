// The HTTP front on real loopback sockets, driven byte by byte as clients
// (and attackers) drive it, with a scripted class in place of a library:
// what a library writes into its header block reaches the wire only as
// well-formed fields; kept-alive and pipelined requests are answered in
// order; requests that could be read two ways are refused and the
// connection closed, so nothing hidden in them is answered; every answer has
// one status line and one header block; framing details come out the same
// however the bytes are cut; and sockets that trickle bytes neither keep
// their connections nor lock normal clients out.
#include "HttpFront.h"
#include "HttpClient.h"
#include "Invoker.h"
#include "RequestHandler.h"
#include "detail/Address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge {
namespace {

using namespace detail;
using namespace std::literals;

// "demo.echo" answers each call with its request as a plain-text body;
// "demo.inject" with a header block full of attempts to add or reframe
// headers. Every request that reaches a call is recorded.
class TScriptedInvoker final : public TInvoker {
public:
  TCallResult Resolve(std::string_view progId, std::string_view) override {
    if (progId != "demo.echo" && progId != "demo.inject")
      return {TCallStatus::csUnknownProgId, "No class."};
    return {};
  }
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &request,
                   std::u16string &response) override {
    TCallResult result = Resolve(progId, method);
    if (result.Status != TCallStatus::csOk) return result;
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FRequests.push_back(std::string(request.begin(), request.end()));
    }
    if (progId == "demo.echo") {
      response = u"Content-Type: text/plain\r\n\r\n" + request;
      return result;
    }
    response = u"Content-Type: text/html\r\n"
               u"X-Ok: " +
               request +
               u"\r\n"
               u"X-Split: a\rSet-Cookie: evil=1\r\n"
               u"Content-Length: 0\r\n"
               u"Connection: close\r\n"
               u" Set-Cookie: folded=1\r\n"
               u"\r\n"
               u"body";
    return result;
  }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    FRequests.clear();
  }

private:
  std::mutex FMutex;
  std::vector<std::string> FRequests;
};

class HttpFrontTest : public testing::Test {
protected:
  void SetUp() override { Start(THttpOptions()); }
  void TearDown() override { Front.Stop(); }

  void Start(const THttpOptions &options) {
    Front.Stop();
    TListenAddress address;
    std::string error;
    ASSERT_TRUE(ParseListenAddress("127.0.0.1:0", address, error)) << error;
    ASSERT_TRUE(Front.Start(address, options, error)) << error;
  }

  TScriptedInvoker Invoker;
  TRequestHandler Handler{Invoker, 1024, nullptr};
  THttpFront Front{Handler};
};

TEST_F(HttpFrontTest, OnlyWellFormedLibraryHeadersReachTheWire) {
  TClient client(Front.Port());
  client.Send("GET /demo.inject/Any?fine HTTP/1.1\r\nHost: test\r\n\r\n");
  const std::string response = client.Response();
  const std::string head = response.substr(0, response.find("\r\n\r\n") + 2);
  EXPECT_EQ(StatusOf(response), 200u) << response;
  EXPECT_NE(head.find("\r\nX-Ok: fine\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 4\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Set-Cookie"), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Split"), std::string::npos) << head;
  EXPECT_EQ(head.find("Connection: close"), std::string::npos) << head;
  EXPECT_EQ(response.substr(response.size() - 4), "body");
}

TEST_F(HttpFrontTest, AHeaderValueFromTheRequestCannotSplitTheResponse) {
  // The bridge hands the query over raw, so an escaped CR LF stays six
  // characters of text and the library's echo of it stays one field.
  TClient client(Front.Port());
  client.Send("GET /demo.inject/Any?a%0D%0ASet-Cookie:x HTTP/1.1\r\nHost: test\r\n\r\n");
  const std::string response = client.Response();
  EXPECT_NE(response.find("\r\nX-Ok: a%0D%0ASet-Cookie:x\r\n"), std::string::npos) << response;
  EXPECT_EQ(response.find("\r\nSet-Cookie"), std::string::npos) << response;
}

TEST_F(HttpFrontTest, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
  TClient client(Front.Port());
  client.Send("GET /demo.echo/Any?one HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_TRUE(client.Response().ends_with("\r\n\r\none"));
  // Three in one write: a GET, a POST with a length and a chunked POST.
  client.Send(
      "GET /demo.echo/Any?two HTTP/1.1\r\nHost: t\r\n\r\n"
      "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5\r\n\r\nthree"
      "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n\r\n2\r\nfo\r\n2\r\nur\r\n0\r\n\r\n");
  for (const char *body : {"two", "three", "four"}) {
    const std::string response = client.Response();
    EXPECT_EQ(StatusOf(response), 200u) << response;
    EXPECT_TRUE(response.ends_with("\r\n\r\n"s + body)) << response;
  }
}

TEST_F(HttpFrontTest, ExpectContinueGetsTheInterimAnswerBeforeTheBody) {
  TClient client(Front.Port());
  client.Send("POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\n");
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (client.FIn.size() < 25 && std::chrono::steady_clock::now() < until) client.Receive(100ms);
  EXPECT_EQ(client.FIn, "HTTP/1.1 100 Continue\r\n\r\n");
  client.FIn.clear();
  client.Send("a=1");
  const std::string response = client.Response();
  EXPECT_EQ(StatusOf(response), 200u) << response;
  EXPECT_TRUE(response.ends_with("a=1")) << response;
}

struct TSmuggleRow {
  const char *Note;
  std::string Bytes; // a request that hides "GET /demo.echo/Any?hidden" in its body
  unsigned Status;
};

// Requests whose framing a proxy in front could read otherwise: refused, the
// connection closed, and the request hidden in the body never answered.
TEST_F(HttpFrontTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  const std::string hidden = "GET /demo.echo/Any?hidden HTTP/1.1\r\nHost: t\r\n\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  const TSmuggleRow rows[] = {
      {"length and chunked",
       "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n" + form +
           "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n" + hidden,
       400},
      {"chunked and length",
       "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n" + form +
           "Transfer-Encoding: chunked\r\nContent-Length: 56\r\n\r\n0\r\n\r\n" + hidden,
       400},
      {"two lengths",
       "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n" + form +
           "Content-Length: 3\r\nContent-Length: 51\r\n\r\na=1" + hidden,
       400},
      {"unknown coding",
       "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n" + form + "Transfer-Encoding: gzip\r\n\r\n" +
           hidden,
       501},
      {"chunked in HTTP/1.0",
       "POST /demo.echo/Any HTTP/1.0\r\n" + form +
           "Connection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + hidden,
       400},
      {"malformed chunk",
       "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n" + form +
           "Transfer-Encoding: chunked\r\n\r\n3\r\na=1\n0\r\n\r\n" + hidden,
       400},
      {"refused class with a body",
       "POST /demo.none/Any HTTP/1.1\r\nHost: t\r\n" + form +
           "Content-Length: " + std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
       404},
  };
  for (const TSmuggleRow &row : rows) {
    Invoker.Clear();
    TClient client(Front.Port());
    client.Send(row.Bytes);
    const std::string response = client.Response();
    EXPECT_EQ(StatusOf(response), row.Status) << row.Note << ": " << response;
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos) << row.Note;
    EXPECT_TRUE(client.ClosedQuietly()) << row.Note << ": more came: " << client.FIn;
    for (const std::string &request : Invoker.Requests())
      EXPECT_EQ(request.find("hidden"), std::string::npos) << row.Note;
  }
}

struct TRefusalRow {
  const char *Note;
  std::string Bytes;
  unsigned Status;
};

// Every refusal is one status line, one header block and a body of exactly
// its Content-Length, and then the connection ends.
TEST_F(HttpFrontTest, EveryRefusalIsOneWholeAnswer) {
  const std::string post = "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n";
  const TRefusalRow rows[] = {
      {"signed length", post + "Content-Length: +3\r\n\r\na=1", 400},
      {"length beyond any limit", post + "Content-Length: 99999999999999999999\r\n\r\na=1", 413},
      {"declared body over the limit", post + "Content-Length: 1025\r\n\r\n", 413},
      {"chunked body over the limit", post + "Transfer-Encoding: chunked\r\n\r\n401\r\n", 413},
      {"16 KiB field",
       "GET /demo.echo/Any HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(16384, 'a') + "\r\n\r\n",
       431},
      {"16 KiB without an end", "GET /demo.echo/Any HTTP/1.1\r\nX-Big: " + std::string(16400, 'a'),
       431},
      {"no Host", "GET /demo.echo/Any?a=1 HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET /demo.echo/Any?a=1 HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"space before a colon", "GET /demo.echo/Any?a=1 HTTP/1.1\r\nHost: a\r\nX-A : b\r\n\r\n",
       400},
      {"folded field", "GET /demo.echo/Any?a=1 HTTP/1.1\r\nHost: a\r\nX-A: b\r\n c\r\n\r\n", 400},
      {"NUL in the target", "GET /demo.echo/Any?a=1\0b=2 HTTP/1.1\r\nHost: a\r\n\r\n"s, 400},
      {"CR in the target", "GET /demo.echo/Any?a=1\rb=2 HTTP/1.1\r\nHost: a\r\n\r\n", 400},
      {"HTTP/2 request line", "GET /demo.echo/Any HTTP/2.0\r\nHost: a\r\n\r\n", 505},
      {"other expectation", post + "Expect: 200-ok\r\nContent-Length: 3\r\n\r\na=1", 417},
  };
  for (const TRefusalRow &row : rows) {
    Invoker.Clear();
    TClient client(Front.Port());
    client.Send(row.Bytes);
    const std::string response = client.Response();
    EXPECT_EQ(StatusOf(response), row.Status) << row.Note << ": " << response;
    const std::size_t headEnd = response.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << row.Note << ": " << response;
    EXPECT_EQ(response.find("\nHTTP/"), std::string::npos) << row.Note << ": " << response;
    EXPECT_TRUE(client.ClosedQuietly()) << row.Note << ": more came: " << client.FIn;
    EXPECT_TRUE(Invoker.Requests().empty()) << row.Note;
  }
}

struct TFramingRow {
  const char *Note;
  std::vector<std::string> Pieces; // sent apart, so the server reads them apart
  std::vector<unsigned> Statuses;  // of the answers, in order
  bool HeadOnly = false;           // answers to HEAD: a head, no body, then the close
};

// Framing details, each row a fault once found here: the same bytes get the
// same answers however they are cut, and each answer is what the client may
// read.
TEST_F(HttpFrontTest, FramingDetails) {
  const auto get = [](std::string_view query) {
    return "GET /demo.echo/Any?" + std::string(query) + " HTTP/1.1\r\nHost: t\r\n\r\n";
  };
  const std::string post = "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n";
  const TFramingRow rows[] = {
      {"empty line after a request, cut between its CR and LF",
       {get("one") + "\r", "\n\r\n" + get("two")},
       {200, 200}},
      {"a head ending in bare LFs is refused at once",
       {"GET /demo.echo/Any?x HTTP/1.1\nHost: t\n\n"},
       {400}},
      {"text after a chunk size",
       {post + "Transfer-Encoding: chunked\r\n\r\n3 junk\r\na=1\r\n0\r\n\r\n"},
       {400}},
      {"no interim answer to an HTTP/1.0 client",
       {"POST /demo.echo/Any HTTP/1.0\r\nExpect: 100-continue\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\n",
        "a=1"},
       {200}},
      {"an absolute form with an empty path is the form page",
       {"GET http://t HTTP/1.1\r\nHost: t\r\n\r\n"},
       {200}},
      {"a GET body is dropped and the next request answered",
       {"GET /demo.echo/Any?x HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\nhel",
        "lo" + get("y")},
       {200, 200}},
      {"a GET body over the limit",
       {"GET /demo.echo/Any?x HTTP/1.1\r\nHost: t\r\nContent-Length: 1025\r\n\r\n"},
       {413}},
      {"a refused HEAD has no body",
       {"HEAD /demo.none/Any HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"},
       {404},
       true},
      {"a HEAD refused before routing has no body",
       {"HEAD /demo.echo/Any HTTP/1.1\r\n\r\n"},
       {400},
       true},
  };
  for (const TFramingRow &row : rows) {
    TClient client(Front.Port());
    for (std::size_t k = 0; k < row.Pieces.size(); ++k) {
      if (k > 0) std::this_thread::sleep_for(200ms);
      client.Send(row.Pieces[k]);
    }
    for (const unsigned status : row.Statuses) {
      const std::string response = row.HeadOnly ? client.Head() : client.Response();
      EXPECT_EQ(StatusOf(response), status) << row.Note << ": " << response;
    }
    if (row.HeadOnly) {
      EXPECT_TRUE(client.ClosedQuietly()) << row.Note << ": more came: " << client.FIn;
    }
  }
  const std::vector<std::string> calls = Invoker.Requests();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "y"), 1) << "the request after a GET body";
}

// Sockets that send a byte now and then: each one is closed once its
// request has taken longer than the timeout, and while thousands of them
// are open a normal client is still answered. The limits are the server's
// defaults (1,024 connections); the timeout is 2 seconds so the test ends
// soon.
TEST_F(HttpFrontTest, TricklingSocketsNeitherStayNorLockOthersOut) {
  constexpr int kTricklers = 2000;
  if (!RaiseFileLimit(2 * kTricklers + 256)) GTEST_SKIP() << "needs more open files";
  THttpOptions options;
  options.Threads = 2;
  options.TimeoutSeconds = 2;
  options.PerAddressLimit = 0; // all from one address: the global limit is what is tried
  Start(options);

  std::vector<int> sockets;
  sockets.reserve(kTricklers);
  const std::string start = "GET /demo.echo/Any HTTP/1.1\r\nHost: t\r\nX-Slow: ";
  for (int k = 0; k < kTricklers; ++k) {
    const int fd = ConnectLoopback(Front.Port());
    ASSERT_GE(fd, 0) << "socket " << k;
    send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sockets.push_back(fd);
  }

  // One thread trickles a byte into every open socket every half second and
  // notes each one the server closed; it stops when all are closed or after
  // 30 seconds, whichever comes first.
  std::atomic<int> closed{0};
  std::thread trickler([&] {
    std::vector<bool> open(sockets.size(), true);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (closed < kTricklers && std::chrono::steady_clock::now() < until) {
      for (std::size_t k = 0; k < sockets.size(); ++k) {
        if (!open[k]) continue;
        char byte;
        const ssize_t got = recv(sockets[k], &byte, 1, MSG_DONTWAIT);
        const bool ended = got == 0 || (got < 0 && errno != EAGAIN) ||
                           send(sockets[k], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0;
        if (ended) {
          open[k] = false;
          ++closed;
        }
      }
      std::this_thread::sleep_for(500ms);
    }
  });

  TClient normal(Front.Port());
  ASSERT_TRUE(normal.Connected);
  normal.Send("GET /demo.echo/Any?normal HTTP/1.1\r\nHost: t\r\n\r\n");
  const std::string response = normal.Response();
  EXPECT_EQ(StatusOf(response), 200u) << "normal client: " << response;
  EXPECT_TRUE(response.ends_with("normal"));
  EXPECT_LT(closed, kTricklers) << "the normal client was answered only after every trickler";

  trickler.join();
  EXPECT_EQ(closed, kTricklers) << "trickling sockets still open";
  for (int fd : sockets) close(fd);
}

} // namespace
} // namespace bridge
