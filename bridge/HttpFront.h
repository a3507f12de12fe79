// The HTTP/1.1 front of the bridge, on libmicrohttpd: a pool of threads, each
// with its own epoll set, keeps connections alive, times out idle and slow
// ones and caps how many are open; every request goes to a TRequestHandler.
#pragma once

#include <cstdint>
#include <string>

struct MHD_Daemon;

namespace bridge {

class TRequestHandler;
struct TListenAddress;

struct THttpOptions {
  // Worker threads; each serves its own connections from start to end, so an
  // automation object made on one is never used on another.
  unsigned Threads = 1;
  // A connection that sends or takes nothing for this long is closed.
  unsigned TimeoutSeconds = 30;
  // Connections open at once; more wait in the listen queue.
  unsigned ConnectionLimit = 1024;
};

class THttpFront {
public:
  // HANDLER must outlive the front.
  explicit THttpFront(TRequestHandler &handler);
  // Stops serving (see Stop).
  ~THttpFront();
  THttpFront(const THttpFront &) = delete;
  THttpFront &operator=(const THttpFront &) = delete;

  // Binds ADDRESS and starts the threads. Returns false with ERROR set when the
  // address cannot be bound or the server cannot start; nothing runs then.
  bool Start(const TListenAddress &address, const THttpOptions &options, std::string &error);

  // The port actually bound (useful after asking for port 0); 0 before Start.
  uint16_t Port() const;

  // Closes the listening socket and every connection and joins the threads;
  // requests in progress finish first. Safe to call twice.
  void Stop();

private:
  TRequestHandler &FHandler;
  MHD_Daemon *FDaemon = nullptr;
};

} // namespace bridge
