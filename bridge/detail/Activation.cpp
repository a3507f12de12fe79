#include "detail/Activation.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace bridge::detail {

namespace {

// The first descriptor a service manager passes; the ones before it are the
// standard streams.
constexpr int kFirstPassedFd = 3;

// TEXT as a plain decimal number (digits only, no sign, no blanks).
std::optional<unsigned long> PlainNumber(const char *text) {
  if (!text || !*text || std::string_view(text).size() > 9) return std::nullopt;
  unsigned long value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
  }
  return value;
}

} // namespace

int TakeActivatedSocket(std::string &error) {
  const auto pid = PlainNumber(std::getenv("LISTEN_PID"));
  const auto count = PlainNumber(std::getenv("LISTEN_FDS"));
  // Variables meant for another process (a parent that was activated and
  // started us without removing them) describe descriptors that are not ours.
  if (!pid || !count || *pid != static_cast<unsigned long>(getpid()) || *count == 0) {
    error = "no socket was passed by the service manager (LISTEN_PID, LISTEN_FDS)";
    return -1;
  }
  if (*count != 1) {
    error = "the service manager passed " + std::to_string(*count) +
            " sockets; the bridge takes exactly one";
    return -1;
  }
  const int fd = kFirstPassedFd;
  int type = 0, listening = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    error = "the passed descriptor is not a stream socket";
    return -1;
  }
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) {
    error = "the passed socket is not listening";
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
      fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    error = std::string("cannot set up the passed socket: ") + std::strerror(errno);
    return -1;
  }
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  return fd;
}

} // namespace bridge::detail
