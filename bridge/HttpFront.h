// The HTTP/1.1 front of the bridge: a strict reader of requests (detail/
// HttpHead.h) on the bridge's connection engine (detail/SocketServer.h), with
// keep-alive, pipelining, "Expect: 100-continue", a deadline per request and
// a cap on open connections; every request goes to a TRequestHandler.
#pragma once

#include "detail/SocketServer.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace bridge {

class TRequestHandler;
namespace detail {
struct TListenAddress;
}

struct THttpOptions {
  // Worker threads; each serves its own connections from start to end, so an
  // automation object made on one is never used on another.
  unsigned Threads = 1;
  // A request (its head and body, counted from the end of the previous answer
  // or from the connection's start) must arrive within this many seconds, and
  // an answer must be taken within as many; the connection is closed
  // otherwise.
  unsigned TimeoutSeconds = 30;
  // Connections open at once, over all threads. A new connection beyond it
  // closes the one that has waited longest for its request.
  unsigned ConnectionLimit = 1024;
  // Connections open at once from one address (an IPv6 client counts by its
  // /64 network); one more is closed at once, so a flood from one place
  // cannot displace other clients. 0: no limit, as behind a proxy.
  unsigned PerAddressLimit = 256;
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
  bool Start(const detail::TListenAddress &address, const THttpOptions &options,
             std::string &error);

  // The port actually bound (useful after asking for port 0); 0 before Start.
  uint16_t Port() const { return FPort; }

  // Stops accepting at once (new connections are refused) and asks the
  // threads to close every connection once the call each may be running
  // returns; does not wait. Safe to call twice, and before Start.
  void BeginStop() { FServer.BeginStop(); }

  // Waits until every thread has ended or DEADLINE has passed and returns how
  // many calls are still running then (0: all connections are closed).
  // Implies BeginStop.
  unsigned WaitStopped(std::chrono::steady_clock::time_point deadline) {
    return FServer.WaitStopped(deadline);
  }

  // Closes the listening socket and every connection and joins the threads;
  // requests in progress finish first, however long they take. Safe to call
  // twice.
  void Stop();

private:
  TRequestHandler &FHandler;
  detail::TSocketServer FServer;
  uint16_t FPort = 0;
};

} // namespace bridge
