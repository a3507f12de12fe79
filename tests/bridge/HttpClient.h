// A loopback HTTP client for the tests that drive the HTTP front with raw
// bytes, and what those tests measure of the process around it.
#pragma once

#include "Loopback.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LP_TEST_ASAN 1
#endif
#ifdef LP_TEST_ASAN
// The sanitizer runtime's count (its header is not installed with every
// compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace bridge {

using namespace std::literals;

// A loopback client socket; every wait on it is bounded.
class TClient {
public:
  // Connects to PORT on 127.0.0.1, from SOURCE (another loopback address
  // stands for another machine).
  explicit TClient(uint16_t port, const char *source = nullptr)
      : FFd(ConnectLoopback(port, source)) {
    Connected = FFd >= 0;
  }
  ~TClient() {
    if (FFd >= 0) close(FFd);
  }
  TClient(const TClient &) = delete;
  TClient &operator=(const TClient &) = delete;

  void Send(std::string_view bytes) {
    EXPECT_EQ(send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }

  // Appends what arrives within WAIT to FIn; false once the server closed.
  bool Receive(std::chrono::milliseconds wait) {
    pollfd one{FFd, POLLIN, 0};
    if (poll(&one, 1, static_cast<int>(wait.count())) <= 0) return true;
    char buffer[65536];
    const ssize_t got = recv(FFd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    FIn.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  // The next whole response (head and Content-Length body), or what arrived
  // before the server closed or ten seconds passed.
  std::string Response() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const std::size_t headEnd = FIn.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::size_t at = Lower(FIn.substr(0, headEnd)).find("\r\ncontent-length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(FIn.substr(at + 18));
        if (FIn.size() >= headEnd + 4 + length) return Take(headEnd + 4 + length);
      }
      if (std::chrono::steady_clock::now() > until || !Receive(100ms)) {
        std::string rest;
        rest.swap(FIn);
        return rest;
      }
    }
  }

  // The next answer's head alone (an answer to HEAD has no body), or what
  // arrived before the server closed or ten seconds passed.
  std::string Head() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const std::size_t headEnd = FIn.find("\r\n\r\n");
      if (headEnd != std::string::npos) return Take(headEnd + 4);
      if (std::chrono::steady_clock::now() > until || !Receive(100ms)) return Take(FIn.size());
    }
  }

  // True when the server closes the connection (within ten seconds) without
  // sending anything more.
  bool ClosedQuietly() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until)
      if (!Receive(100ms)) return FIn.empty();
    return false;
  }

  static std::string Lower(std::string text) {
    for (char &c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  }

  int Fd() const { return FFd; }

  bool Connected = false;
  std::string FIn;

private:
  // The first LENGTH bytes received; a client kept open holds no buffer
  // once its answers are taken (the memory tests count on that).
  std::string Take(std::size_t length) {
    std::string taken = FIn.substr(0, length);
    FIn.erase(0, length);
    if (FIn.empty()) std::string().swap(FIn);
    return taken;
  }

  int FFd = -1;
};

// The status of RESPONSE; 0 when it is not an HTTP/1.1 answer.
inline unsigned StatusOf(const std::string &response) {
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoul(response.substr(9, 3)) : 0;
}

// Raises this process's limit of open files to at least NEEDED; false when
// the hard limit does not allow it.
inline bool RaiseFileLimit(rlim_t needed) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < needed) {
    files.rlim_cur = std::min(needed, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  return files.rlim_cur >= needed;
}

// The memory this process holds, in bytes: its resident set. Under
// AddressSanitizer, which keeps freed memory resident for a while to catch
// late uses, the bytes allocated and not yet freed instead.
inline std::size_t MemoryInUse() {
#ifdef LP_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace bridge
