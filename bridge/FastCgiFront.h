// The FastCGI front of the bridge: a web server (nginx, Apache) forwards
// requests over a socket and the bridge answers them with the same
// TRequestHandler as the HTTP front, on the same connection engine
// (detail/SocketServer.h): idle or slow connections hold no worker and time
// out like HTTP ones. Running several bridge processes behind one web server
// is the way to scale past one process.
#pragma once

#include "detail/SocketServer.h"

#include <chrono>
#include <string>
#include <string_view>

namespace bridge {

class TRequestHandler;

// The BINDPATH that takes the socket passed by a service manager; a Unix
// socket file of that name is written "./activated".
inline constexpr std::string_view kActivatedSocket = "activated";

class TFastCgiFront {
public:
  // HANDLER must outlive the front.
  explicit TFastCgiFront(TRequestHandler &handler);
  // Stops serving (see Stop).
  ~TFastCgiFront();
  TFastCgiFront(const TFastCgiFront &) = delete;
  TFastCgiFront &operator=(const TFastCgiFront &) = delete;

  // Listens on BINDPATH, which is "ADDRESS:PORT" (as the HTTP front takes it),
  // the path of a Unix socket (an existing socket file there is replaced;
  // any other file is left alone and the start fails), or kActivatedSocket
  // for the socket a service manager passed (detail/Activation.h; stopping
  // then leaves it open and its queue to the manager), and starts the workers
  // with OPTIONS. Returns false with ERROR set when the socket cannot be
  // opened or taken; nothing runs then.
  bool Start(const std::string &bindPath, const detail::TSocketServerOptions &options,
             std::string &error);

  // The TCP port bound (after asking for port 0); 0 for a Unix socket or
  // before Start.
  unsigned Port() const { return FPort; }

  // Stops accepting at once (new connections are refused), removes a Unix
  // socket file and asks the workers to close every connection once the call
  // each may be running returns; does not wait. Safe to call twice, and
  // before Start.
  void BeginStop();

  // Waits until every worker has ended or DEADLINE has passed and returns how
  // many calls are still running then (0: all connections are closed).
  // Implies BeginStop.
  unsigned WaitStopped(std::chrono::steady_clock::time_point deadline);

  // Stops accepting, closes every connection (a call in progress finishes
  // first, however long it takes), joins the workers and removes a Unix
  // socket file. Safe to call twice.
  void Stop();

private:
  TRequestHandler &FHandler;
  detail::TSocketServer FServer;
  std::string FSocketPath; // the Unix socket file to remove at Stop; empty for TCP
  unsigned FPort = 0;
};

} // namespace bridge
