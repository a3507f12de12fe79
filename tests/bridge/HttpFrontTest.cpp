// The HTTP front on a real socket, with a scripted class in place of a
// library: what a library writes into its header block reaches the wire only
// as well-formed fields, and a kept-alive connection answers request after
// request.
#include "HttpFront.h"
#include "Invoker.h"
#include "RequestHandler.h"
#include "detail/Address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace bridge {
namespace {

// "demo.inject" answers every call with a header block full of attempts to
// add or reframe headers, and a body of four bytes.
class TInjectingInvoker final : public TInvoker {
public:
  TCallResult Resolve(std::string_view progId, std::string_view) override {
    if (progId != "demo.inject") return {TCallStatus::csUnknownProgId, "No class."};
    return {};
  }
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &request,
                   std::u16string &response) override {
    TCallResult result = Resolve(progId, method);
    if (result.Status == TCallStatus::csOk)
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
};

class HttpFrontTest : public testing::Test {
protected:
  void SetUp() override {
    TListenAddress address;
    std::string error;
    ASSERT_TRUE(ParseListenAddress("127.0.0.1:0", address, error)) << error;
    THttpOptions options;
    options.Threads = 2;
    ASSERT_TRUE(Front.Start(address, options, error)) << error;
    Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Front.Port());
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(Socket, reinterpret_cast<sockaddr *>(&peer), sizeof peer), 0);
  }
  void TearDown() override {
    if (Socket >= 0) close(Socket);
    Front.Stop();
  }

  // Sends REQUEST and reads one whole response (head and Content-Length body).
  std::string Exchange(const std::string &request) {
    EXPECT_EQ(send(Socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string in;
    char buffer[4096];
    for (;;) {
      const std::size_t headEnd = in.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::size_t at = in.find("Content-Length: ");
        const std::size_t length = at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
        if (in.size() >= headEnd + 4 + length) return in;
      }
      const ssize_t got = recv(Socket, buffer, sizeof buffer, 0);
      if (got <= 0) return in;
      in.append(buffer, static_cast<std::size_t>(got));
    }
  }

  TInjectingInvoker Invoker;
  TRequestHandler Handler{Invoker, 1024};
  THttpFront Front{Handler};
  int Socket = -1;
};

TEST_F(HttpFrontTest, OnlyWellFormedLibraryHeadersReachTheWire) {
  const std::string response = Exchange("GET /demo.inject/Any?fine HTTP/1.1\r\nHost: test\r\n\r\n");
  const std::string head = response.substr(0, response.find("\r\n\r\n") + 2);
  EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
  EXPECT_NE(head.find("\r\nX-Ok: fine\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 4\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Set-Cookie"), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Split"), std::string::npos) << head;
  EXPECT_EQ(head.find("Connection: close"), std::string::npos) << head;
  EXPECT_EQ(response.substr(response.size() - 4), "body");
}

TEST_F(HttpFrontTest, AKeptAliveConnectionAnswersEachRequest) {
  for (const char *query : {"one", "two", "three"}) {
    const std::string response =
        Exchange(std::string("GET /demo.inject/Any?") + query + " HTTP/1.1\r\nHost: test\r\n\r\n");
    EXPECT_NE(response.find(std::string("\r\nX-Ok: ") + query + "\r\n"), std::string::npos)
        << response;
  }
}

TEST_F(HttpFrontTest, AHeaderValueFromTheRequestCannotSplitTheResponse) {
  // The bridge hands the query over raw, so an escaped CR LF stays six
  // characters of text and the library's echo of it stays one field.
  const std::string response =
      Exchange("GET /demo.inject/Any?a%0D%0ASet-Cookie:x HTTP/1.1\r\nHost: test\r\n\r\n");
  EXPECT_NE(response.find("\r\nX-Ok: a%0D%0ASet-Cookie:x\r\n"), std::string::npos) << response;
  EXPECT_EQ(response.find("\r\nSet-Cookie"), std::string::npos) << response;
}

} // namespace
} // namespace bridge
