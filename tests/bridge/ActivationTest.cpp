// Taking the listening socket a service manager passed (LISTEN_PID,
// LISTEN_FDS, descriptor 3): what is refused, what a taken socket looks like,
// and that stopping a front on it leaves the socket usable for the manager.
// Each case runs in a child process of its own, since it changes descriptor 3
// and the environment.
#include "detail/Activation.h"
#include "FastCgiFront.h"
#include "Invoker.h"
#include "RequestHandler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace bridge {
namespace {

using namespace detail;

// Runs BODY in a child process and returns its exit status (-1 when it did
// not exit normally). BODY reports what went wrong on standard error.
int InChild(const std::function<int()> &body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A listening Unix socket at DIR/s.sock; the path goes to *PATH.
int ListeningSocket(const std::string &dir, std::string *path = nullptr) {
  const std::string where = dir + "/s.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
  std::remove(where.c_str()); // left by an earlier case
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
    return -1;
  if (path) *path = where;
  return fd;
}

// Puts FD on descriptor 3 (without close-on-exec, as a manager passes it).
bool OnThree(int fd) {
  return fd >= 0 && (fd == 3 ? fcntl(3, F_SETFD, 0) == 0 : dup2(fd, 3) == 3);
}

std::string TempDir() {
  char dir[] = "/tmp/lp-activation-XXXXXX";
  return mkdtemp(dir) ? dir : "";
}

enum TOnThree { otListening, otConnectedPair, otDatagram, otPipe, otNothing };
enum TPid { piSelf, piParent, piMissing, piSigned };

struct TRefusalRow {
  const char *Note;
  TPid Pid;
  const char *Fds; // nullptr: unset
  TOnThree Three;
  const char *Error;
};

const TRefusalRow kRefused[] = {
    {"no variables at all", piMissing, nullptr, otListening, "no socket was passed"},
    {"meant for the parent", piParent, "1", otListening, "no socket was passed"},
    {"a pid with a sign", piSigned, "1", otListening, "no socket was passed"},
    {"no count", piSelf, nullptr, otListening, "no socket was passed"},
    {"a count of none", piSelf, "0", otListening, "no socket was passed"},
    {"a count that is not a number", piSelf, "1x", otListening, "no socket was passed"},
    {"a count with a blank", piSelf, " 1", otListening, "no socket was passed"},
    {"two sockets", piSelf, "2", otListening, "passed 2 sockets"},
    {"a socket that does not listen", piSelf, "1", otConnectedPair, "not listening"},
    {"a datagram socket", piSelf, "1", otDatagram, "not a stream socket"},
    {"a pipe", piSelf, "1", otPipe, "not a stream socket"},
    {"nothing on descriptor 3", piSelf, "1", otNothing, "not a stream socket"},
};

TEST(TakeActivatedSocket, RefusesWhatIsNotOneListeningSocketForThisProcess) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  for (const TRefusalRow &row : kRefused) {
    const int status = InChild([&row, &dir] {
      int pair[2], fd = -1;
      switch (row.Three) {
      case otListening:
        fd = ListeningSocket(dir);
        break;
      case otConnectedPair:
        fd = socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 ? pair[0] : -1;
        break;
      case otDatagram:
        fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        break;
      case otPipe:
        fd = pipe(pair) == 0 ? pair[0] : -1;
        break;
      case otNothing:
        close(3);
        break;
      }
      if (row.Three != otNothing && !OnThree(fd)) return 10;
      const std::string pid = row.Pid == piSelf     ? std::to_string(getpid())
                              : row.Pid == piParent ? std::to_string(getppid())
                                                    : "+" + std::to_string(getpid());
      if (row.Pid == piMissing)
        unsetenv("LISTEN_PID");
      else
        setenv("LISTEN_PID", pid.c_str(), 1);
      if (row.Fds)
        setenv("LISTEN_FDS", row.Fds, 1);
      else
        unsetenv("LISTEN_FDS");
      std::string error;
      if (TakeActivatedSocket(error) != -1) return 11;
      if (error.find(row.Error) == std::string::npos) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 12;
      }
      // A refusal changes nothing.
      if (row.Pid != piMissing && !std::getenv("LISTEN_PID")) return 13;
      return 0;
    });
    EXPECT_EQ(status, 0) << row.Note;
  }
  std::remove((dir + "/s.sock").c_str());
  rmdir(dir.c_str());
}

TEST(TakeActivatedSocket, TakesTheSocketAndClearsTheVariables) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const int status = InChild([&dir] {
    if (!OnThree(ListeningSocket(dir))) return 10;
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    setenv("LISTEN_FDNAMES", "fastcgi", 1);
    std::string error;
    if (TakeActivatedSocket(error) != 3) return 11;
    if (!(fcntl(3, F_GETFL) & O_NONBLOCK)) return 12;
    if (!(fcntl(3, F_GETFD) & FD_CLOEXEC)) return 13;
    if (std::getenv("LISTEN_PID") || std::getenv("LISTEN_FDS") || std::getenv("LISTEN_FDNAMES"))
      return 14;
    return 0;
  });
  EXPECT_EQ(status, 0);
  std::remove((dir + "/s.sock").c_str());
  rmdir(dir.c_str());
}

// An invoker with no classes: this test needs no call.
class TNoInvoker final : public TInvoker {
public:
  TCallResult Resolve(std::string_view, std::string_view) override {
    return {TCallStatus::csUnknownProgId, "No class."};
  }
  TCallResult Call(std::string_view, std::string_view, std::u16string &,
                   std::u16string &) override {
    return {TCallStatus::csUnknownProgId, "No class."};
  }
};

// The manager keeps its own copy of the socket and starts the service again
// on the next connection: a stopped front must neither shut the socket down
// (which would refuse every later connection, for the manager too) nor remove
// its file. A connection made after the stop waits in the queue for the
// manager's copy.
TEST(TakeActivatedSocket, StoppingTheFrontLeavesTheSocketToTheManager) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const int status = InChild([&dir] {
    std::string path;
    // The manager's copy stays clear of descriptor 3, which the front closes.
    const int managers = fcntl(ListeningSocket(dir, &path), F_DUPFD_CLOEXEC, 10);
    if (!OnThree(managers)) return 10;
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    TNoInvoker invoker;
    TRequestHandler handler(invoker, 1024);
    std::string error;
    {
      TFastCgiFront front(handler);
      TSocketServerOptions options;
      options.Threads = 2;
      if (!front.Start(std::string(kActivatedSocket), options, error)) {
        std::fprintf(stderr, "start: %s\n", error.c_str());
        return 11;
      }
      front.Stop();
    }
    if (access(path.c_str(), F_OK) != 0) return 12;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return 13;
    const int taken = accept4(managers, nullptr, nullptr, SOCK_NONBLOCK);
    if (taken < 0) {
      std::perror("accept");
      return 14;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
  std::remove((dir + "/s.sock").c_str());
  rmdir(dir.c_str());
}

} // namespace
} // namespace bridge
