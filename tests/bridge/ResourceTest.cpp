// What the HTTP front holds and whom it keeps when clients push: a body no
// route reads is never held; a connection between requests holds no buffer,
// and one whose client does not read holds one answer; the connection limit
// counts over all threads and makes room by closing the longest-waiting
// connection of any thread; and a flood of half requests from one address
// cannot close the connections of slow but honest clients elsewhere. Memory
// is measured on the process itself (see MemoryInUse), with a server thread
// in it.
#include "EchoInvoker.h"
#include "HttpClient.h"
#include "HttpFront.h"
#include "RequestHandler.h"
#include "detail/Address.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bridge {
namespace {

using namespace detail;

constexpr std::size_t kKiB = 1024, kMiB = 1024 * kKiB;

class ResourceTest : public testing::Test {
protected:
  void TearDown() override { Front.Stop(); }

  void Start(const THttpOptions &options) {
    TListenAddress address;
    std::string error;
    ASSERT_TRUE(ParseListenAddress("127.0.0.1:0", address, error)) << error;
    ASSERT_TRUE(Front.Start(address, options, error)) << error;
  }

  TEchoInvoker Invoker;
  TRequestHandler Handler{Invoker, 64 * kMiB, nullptr};
  THttpFront Front{Handler};
};

// A POST of a form of SIZE bytes ("a=xxx...") that demo.echo answers with
// the form itself.
std::string FormPost(std::size_t size) {
  return "POST /demo.echo/Any HTTP/1.1\r\nHost: t\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(size) + "\r\n\r\na=" + std::string(size - 2, 'x');
}

std::size_t Growth(std::size_t before) {
  const std::size_t now = MemoryInUse();
  return now > before ? now - before : 0;
}

struct TUnreadBodyRow {
  const char *Note;
  std::string Head;
  std::string Piece; // sent again and again: 48 MiB of body in all
  std::string End;
};

// 48 MiB sent after a GET: the process does not grow by more than 8 MiB
// while the body comes, and the GET is answered.
TEST_F(ResourceTest, ABodyNoRouteReadsIsNeverHeld) {
  THttpOptions options;
  Start(options);
  const std::string mib(kMiB, 'x');
  const TUnreadBodyRow rows[] = {
      {"with a length",
       "GET /demo.echo/Any?q HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(48 * kMiB) +
           "\r\n\r\n",
       mib, ""},
      {"chunked", "GET /demo.echo/Any?q HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n",
       "100000\r\n" + mib + "\r\n", "0\r\n\r\n"},
  };
  for (const TUnreadBodyRow &row : rows) {
    TClient client(Front.Port());
    const std::size_t before = MemoryInUse();
    client.Send(row.Head);
    for (int k = 0; k < 48; ++k) client.Send(row.Piece);
    // Measured before the request ends: a body held would be held now.
    const std::size_t grown = Growth(before);
    client.Send(row.End);
    const std::string response = client.Response();
    EXPECT_EQ(StatusOf(response), 200u) << row.Note << ": " << response.substr(0, 200);
    EXPECT_TRUE(response.ends_with("\r\n\r\nq")) << row.Note;
    EXPECT_LT(grown, 8 * kMiB) << row.Note;
  }
}

// 500 clients that each sent a 32 KiB form, were answered and stay
// connected: the process grows by less than 8 KiB a connection (the README
// promises about 1 KiB of the connection's own state; the rest is the
// allocator's slack).
TEST_F(ResourceTest, IdleConnectionsHoldNoBuffers) {
  constexpr std::size_t kClients = 500;
  if (!RaiseFileLimit(2 * kClients + 256)) GTEST_SKIP() << "needs more open files";
  THttpOptions options;
  options.PerAddressLimit = 0; // every client comes from 127.0.0.1
  Start(options);
  const std::string request = FormPost(32 * kKiB);
  {
    // The first request sets up the thread's buffers and allocator arena.
    TClient first(Front.Port());
    first.Send(request);
    ASSERT_EQ(StatusOf(first.Response()), 200u);
  }
  std::vector<std::unique_ptr<TClient>> clients;
  clients.reserve(kClients);
  const std::size_t before = MemoryInUse();
  for (std::size_t k = 0; k < kClients; ++k) {
    clients.push_back(std::make_unique<TClient>(Front.Port()));
    clients.back()->Send(request);
    ASSERT_EQ(StatusOf(clients.back()->Response()), 200u) << "client " << k;
  }
  const std::size_t grown = Growth(before);
  EXPECT_LT(grown, kClients * 8 * kKiB) << grown / kClients << " bytes a connection";
}

// 100 clients each send sixteen 60 KiB forms at once and never read: each
// connection holds at most one answer and 64 KiB of requests read ahead, so
// the process grows by less than 100 x (60 + 64 + 64 KiB of slack).
TEST_F(ResourceTest, AClientThatDoesNotReadQueuesOneAnswer) {
  constexpr std::size_t kClients = 100, kRequests = 16;
  if (!RaiseFileLimit(2 * kClients + 256)) GTEST_SKIP() << "needs more open files";
  THttpOptions options;
  options.PerAddressLimit = 0;
  Start(options);
  std::string pipelined;
  for (std::size_t k = 0; k < kRequests; ++k) pipelined += FormPost(60 * kKiB);
  const std::size_t before = MemoryInUse();
  std::vector<std::unique_ptr<TClient>> clients;
  std::vector<std::size_t> sent(kClients, 0);
  for (std::size_t k = 0; k < kClients; ++k) {
    clients.push_back(std::make_unique<TClient>(Front.Port()));
    ASSERT_TRUE(clients.back()->Connected);
  }
  // Each client sends what the server takes, until the server takes no more
  // from any (it stopped reading behind an answer not taken) or all is sent.
  for (int idle = 0; idle < 10;) {
    bool progress = false;
    for (std::size_t k = 0; k < kClients; ++k) {
      if (sent[k] == pipelined.size()) continue;
      const ssize_t put = send(clients[k]->Fd(), pipelined.data() + sent[k],
                               pipelined.size() - sent[k], MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put > 0) {
        sent[k] += static_cast<std::size_t>(put);
        progress = true;
      }
    }
    idle = progress ? 0 : idle + 1;
    if (!progress) std::this_thread::sleep_for(50ms);
  }
  const std::size_t grown = Growth(before);
  EXPECT_LT(grown, kClients * (60 + 64 + 64) * kKiB) << grown / kClients << " bytes a client";
}

// Four threads share 16 connections: 40 clients, one after another, each
// answered and then idle, leave 16 open, whichever thread holds them, and
// the room for each new one is made by closing one of the longest-waiting
// ones (the oldest 8 are all closed; the newest stays).
TEST_F(ResourceTest, TheConnectionLimitIsGlobal) {
  constexpr std::size_t kLimit = 16, kClients = 40;
  THttpOptions options;
  options.Threads = 4;
  options.ConnectionLimit = kLimit;
  options.PerAddressLimit = 0;
  Start(options);
  std::vector<std::unique_ptr<TClient>> clients;
  for (std::size_t k = 0; k < kClients; ++k) {
    clients.push_back(std::make_unique<TClient>(Front.Port()));
    clients.back()->Send("GET /demo.echo/Any?" + std::to_string(k) +
                         " HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_EQ(StatusOf(clients.back()->Response()), 200u) << "client " << k;
  }
  for (std::size_t k = 0; k < kClients - 2 * kLimit; ++k)
    EXPECT_TRUE(clients[k]->ClosedQuietly()) << "client " << k << " is still open";
  // Each closing has been asked for by now; one still under way shows as
  // the end of the connection within the wait.
  std::size_t open = 0;
  for (std::size_t k = 0; k < kClients; ++k) {
    pollfd one{clients[k]->Fd(), POLLIN, 0};
    if (poll(&one, 1, k < kClients - kLimit ? 1000 : 0) == 0) ++open;
  }
  EXPECT_EQ(open, kLimit);
  char byte;
  EXPECT_LT(recv(clients.back()->Fd(), &byte, 1, MSG_DONTWAIT), 0) << "the newest was closed";
}

// A flood from 127.0.0.2: 512 sockets that send the start of a head and are
// opened again as soon as they are closed, against a server of 128
// connections with 32 per address. Ten clients on 127.0.0.1 send their
// heads in two halves a second apart: all ten are answered.
TEST_F(ResourceTest, AFloodFromOneAddressDoesNotStarveSlowClients) {
  constexpr std::size_t kFlood = 512, kHonest = 10;
  if (!RaiseFileLimit(2 * kFlood + 256)) GTEST_SKIP() << "needs more open files";
  THttpOptions options;
  options.Threads = 2;
  options.ConnectionLimit = 128;
  options.PerAddressLimit = 32;
  Start(options);
  const uint16_t port = Front.Port();

  std::atomic<bool> done{false};
  std::thread flood([&] {
    const std::string start = "GET /demo.echo/Any?flood HTTP/1.1\r\nHo";
    std::vector<pollfd> sockets(kFlood, pollfd{-1, POLLIN, 0});
    while (!done) {
      for (pollfd &one : sockets) {
        if (one.fd >= 0) continue;
        one.fd = ConnectLoopback(port, "127.0.0.2");
        if (one.fd >= 0) send(one.fd, start.data(), start.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      }
      if (poll(sockets.data(), sockets.size(), 10) <= 0) continue;
      for (pollfd &one : sockets) {
        if (one.fd < 0 || !(one.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        close(one.fd);
        one.fd = -1;
      }
    }
    for (const pollfd &one : sockets)
      if (one.fd >= 0) close(one.fd);
  });

  // Let the flood fill its share first.
  std::this_thread::sleep_for(300ms);
  std::vector<std::unique_ptr<TClient>> honest;
  for (std::size_t k = 0; k < kHonest; ++k) {
    honest.push_back(std::make_unique<TClient>(port));
    honest.back()->Send("GET /demo.echo/Any?honest" + std::to_string(k) + " HTTP/1.1\r\nHo");
  }
  std::this_thread::sleep_for(1s);
  for (auto &client : honest) client->Send("st: t\r\n\r\n");
  for (std::size_t k = 0; k < kHonest; ++k) {
    const std::string response = honest[k]->Response();
    EXPECT_EQ(StatusOf(response), 200u) << "honest client " << k << ": " << response;
    EXPECT_TRUE(response.ends_with("honest" + std::to_string(k))) << response;
  }
  done = true;
  flood.join();
}

} // namespace
} // namespace bridge
