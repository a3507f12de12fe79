// The connection engine under both fronts (HTTP and FastCGI): worker threads,
// each with its own epoll set, accept connections from one listening socket
// and feed their bytes to a protocol session. Every request has a deadline as
// a whole, so a client that trickles bytes cannot hold a connection longer
// than one that sends nothing; and when every slot is taken a new connection
// displaces the oldest one still waiting for its request, so trickling
// sockets cannot lock normal clients out. Idle connections cost no thread.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge::detail {

// One protocol's view of one connection (an HTTP/1.1 or a FastCGI session).
// Lives on one worker thread from the connection's accept to its close.
class TSession {
public:
  virtual ~TSession() = default;

  enum TResult {
    srMore,     // the request is not complete: wait for more bytes
    srAnswered, // a whole answer is in OUT; the connection carries on
    srClose,    // OUT holds what is left to send (maybe nothing); then close
  };

  // Consumes received bytes from the front of IN (erasing what it used) and
  // appends bytes to send to OUT. May run a call (it runs on the worker
  // thread, which blocks meanwhile). Called again after srAnswered with
  // whatever IN still holds (pipelined requests).
  virtual TResult Feed(std::string &in, std::string &out) = 0;

  // The peer closed its side: IN holds everything it sent. Returns srClose
  // with a last answer in OUT, or srMore to close at once.
  virtual TResult FeedEnd(std::string &in, std::string &out) {
    const TResult result = Feed(in, out);
    return result == srMore ? srMore : srClose;
  }
};

using TSessionFactory = std::function<std::unique_ptr<TSession>()>;

struct TSocketServerOptions {
  // Worker threads. A connection stays on the thread that accepted it, so
  // whatever a session keeps per thread is never shared.
  unsigned Threads = 1;
  // A request (from the end of the previous answer, or from the accept, to
  // its last byte) and the sending of an answer must each finish within this
  // many seconds; the connection is closed otherwise.
  unsigned TimeoutSeconds = 30;
  // Connections open at once. At the limit, a new connection closes the one
  // that has waited longest for its request; a worker whose connections are
  // all busy stops accepting until one ends.
  unsigned ConnectionLimit = 1024;
  // The listening socket is also held by another process (a service manager
  // that passed it on). Stopping then only stops accepting: the socket stays
  // open and connections not yet accepted stay queued for the next process,
  // instead of being refused as they are for a socket of our own.
  bool SharedListener = false;
};

class TSocketServer {
public:
  // FACTORY makes the session of each new connection; it is called on the
  // worker threads and must be safe to call from several at once.
  explicit TSocketServer(TSessionFactory factory);
  // Stops serving (see Stop).
  ~TSocketServer();
  TSocketServer(const TSocketServer &) = delete;
  TSocketServer &operator=(const TSocketServer &) = delete;

  // Takes ownership of LISTENER (a bound, listening socket) and starts the
  // workers. Returns false with ERROR set when the threads' epoll sets cannot
  // be made; LISTENER is closed and nothing runs then.
  bool Start(int listener, const TSocketServerOptions &options, std::string &error);

  // Stops accepting at once (new connections are refused from here on, or
  // left queued on a shared listener; see TSocketServerOptions) and
  // asks every worker to end: each closes its connections as soon as the
  // call it may be running returns. Returns without waiting. Safe to call
  // twice, and before Start.
  void BeginStop();

  // Waits until every worker has ended or DEADLINE has passed, whichever
  // comes first, and returns how many have not ended: each of those is
  // inside a call that has not returned. Implies BeginStop.
  unsigned WaitStopped(std::chrono::steady_clock::time_point deadline);

  // BeginStop, then waits for every worker however long its call takes,
  // joins them and closes the listening socket. Safe to call twice.
  void Stop();

private:
  class TWorker;

  TSessionFactory FFactory;
  int FListener = -1;
  bool FSharedListener = false;
  std::vector<std::unique_ptr<TWorker>> FWorkers;
  // Workers whose thread has not ended yet, under FMutex; FEnded is told
  // each time one ends.
  std::mutex FMutex;
  std::condition_variable FEnded;
  unsigned FRunning = 0;
};

} // namespace bridge::detail
