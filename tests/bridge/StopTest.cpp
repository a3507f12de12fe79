// Stopping the fronts while a call does not return, with a class whose calls
// wait at a gate the test opens: new connections are refused at once, the
// wait for the workers ends at its deadline and counts the call still
// running, and a call that returns later is still answered before its
// connection closes. A FastCGI Unix socket file is gone as soon as the stop
// begins, since a process that gives up on a stuck call never reaches the
// end of Stop.
#include "FastCgiFront.h"
#include "HttpFront.h"
#include "Invoker.h"
#include "Loopback.h"
#include "RequestHandler.h"
#include "detail/Address.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace bridge {
namespace {

using namespace detail;
using namespace std::literals;
using TClock = std::chrono::steady_clock;

// How long a step may take before the test calls it a hang: generous, since
// the sanitizer build on a loaded machine is slow, and no figure here is a
// speed requirement.
constexpr auto kPatience = 120s;

// "demo.gate": each call says it has started, then waits until the gate is
// opened and answers "done"; its method "Big" answers 16 MiB at once.
class TGateInvoker final : public TInvoker {
public:
  TCallResult Resolve(std::string_view progId, std::string_view) override {
    if (progId != "demo.gate") return {TCallStatus::csUnknownProgId, "No class."};
    return {};
  }
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &,
                   std::u16string &response) override {
    TCallResult result = Resolve(progId, method);
    if (result.Status != TCallStatus::csOk) return result;
    if (method == "Big") {
      response = u"Content-Type: text/plain\r\n\r\n" + std::u16string(kBig, u'b');
      return result;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    ++FStarted;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FOpen; });
    response = u"Content-Type: text/plain\r\n\r\ndone";
    return result;
  }
  // True once a call has started (waits at most kPatience).
  bool WaitStarted() {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, kPatience, [this] { return FStarted > 0; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }

  static constexpr std::size_t kBig = 16 << 20;

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  unsigned FStarted = 0;
  bool FOpen = false;
};

// Everything that arrives on FD until the peer closes (or kPatience passes).
std::string ReadToEnd(int fd) {
  std::string text;
  const auto until = TClock::now() + kPatience;
  while (TClock::now() < until) {
    pollfd one{fd, POLLIN, 0};
    if (poll(&one, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Starts FRONT with one thread on a free loopback port; false on failure.
bool StartOnLoopback(THttpFront &front) {
  TListenAddress address;
  std::string error;
  const bool started = ParseListenAddress("127.0.0.1:0", address, error) &&
                       front.Start(address, THttpOptions(), error);
  EXPECT_TRUE(started) << error;
  return started;
}

TEST(StopTest, AStuckCallIsCountedAndNewConnectionsAreRefusedAtOnce) {
  TGateInvoker invoker;
  TRequestHandler handler(invoker, 1024, nullptr);
  THttpFront front(handler);
  // One thread: the waiting connection shares it with the call.
  ASSERT_TRUE(StartOnLoopback(front));
  const uint16_t port = front.Port();

  const int waiting = ConnectLoopback(port); // kept alive, no request yet
  const int calling = ConnectLoopback(port);
  ASSERT_GE(waiting, 0);
  ASSERT_GE(calling, 0);
  const std::string request = "GET /demo.gate/Run HTTP/1.1\r\nHost: t\r\n\r\n";
  ASSERT_EQ(send(calling, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(invoker.WaitStarted());

  front.BeginStop();
  const int late = ConnectLoopback(port);
  EXPECT_LT(late, 0) << "a connection was accepted after the stop began";
  if (late >= 0) close(late);
  // The call is held at the gate, so the deadline passes with it running.
  EXPECT_EQ(front.WaitStopped(TClock::now() + 50ms), 1u);

  invoker.Open();
  EXPECT_EQ(front.WaitStopped(TClock::now() + kPatience), 0u);
  const std::string answer = ReadToEnd(calling);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\ndone")) << answer;
  EXPECT_EQ(ReadToEnd(waiting), "") << "the waiting connection got bytes";
  front.Stop();
  close(waiting);
  close(calling);
}

// An answer bigger than the sockets' buffers, to a client that has not read
// it yet when the stop begins: it is sent to its end before the connection
// closes (it was cut off once), and the server then ends in time.
TEST(StopTest, AnAnswerBeingSentIsFinished) {
  TGateInvoker invoker;
  TRequestHandler handler(invoker, 1024, nullptr);
  THttpFront front(handler);
  ASSERT_TRUE(StartOnLoopback(front));
  const int client = ConnectLoopback(front.Port());
  ASSERT_GE(client, 0);
  const std::string request = "GET /demo.gate/Big HTTP/1.1\r\nHost: t\r\n\r\n";
  ASSERT_EQ(send(client, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  pollfd one{client, POLLIN, 0};
  ASSERT_EQ(poll(&one, 1, std::chrono::milliseconds(kPatience).count()), 1) << "no answer began";

  front.BeginStop();
  const std::string answer = ReadToEnd(client);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer.substr(0, 200);
  const std::size_t headEnd = answer.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(answer.size() - headEnd - 4, TGateInvoker::kBig) << "the answer was cut";
  EXPECT_EQ(front.WaitStopped(TClock::now() + kPatience), 0u);
  front.Stop();
  close(client);
}

TEST(StopTest, AFastCgiSocketFileIsRemovedWhenTheStopBegins) {
  char dir[] = "/tmp/bridge_stop_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/fastcgi.sock";
  TGateInvoker invoker;
  TRequestHandler handler(invoker, 1024, nullptr);
  TFastCgiFront front(handler);
  std::string error;
  ASSERT_TRUE(front.Start(path, TSocketServerOptions(), error)) << error;
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);

  front.BeginStop();
  EXPECT_NE(lstat(path.c_str(), &info), 0) << "the socket file is still there";
  EXPECT_EQ(front.WaitStopped(TClock::now() + kPatience), 0u);
  front.Stop();
  rmdir(dir);
}

} // namespace
} // namespace bridge
