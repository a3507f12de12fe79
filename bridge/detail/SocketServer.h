// The connection engine under both fronts (HTTP and FastCGI): worker threads,
// each with its own epoll set, accept connections from one listening socket
// and feed their bytes to a protocol session. Every request has a deadline as
// a whole, so a client that trickles bytes cannot hold a connection longer
// than one that sends nothing; when every slot is taken a new connection
// displaces the oldest one still waiting for its request, whichever worker
// holds it, so trickling sockets cannot lock normal clients out; and one
// address may be held to a share of the slots, so that a flood from it cannot
// displace everyone else. Idle connections cost no thread and no buffer.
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
#include <utility>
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

// Frees what VALUE holds (a string's buffer, a vector's elements), leaving it
// as a fresh value. Assigning a fresh value would not do: a short string is
// copied into the buffer already there, which stays. Sessions call it on
// what a request left, so that a connection waiting for its next request
// holds no buffer.
template <typename T> void Release(T &value) {
  T fresh{};
  std::swap(value, fresh);
}

struct TSocketServerOptions {
  // Worker threads. A connection stays on the thread that accepted it, so
  // whatever a session keeps per thread is never shared.
  unsigned Threads = 1;
  // A request (from the end of the previous answer, or from the accept, to
  // its last byte) and the sending of an answer must each finish within this
  // many seconds; the connection is closed otherwise.
  unsigned TimeoutSeconds = 30;
  // Connections open at once, over all workers. At the limit, a new
  // connection closes the one that has waited longest for its request (on
  // whichever worker; for a moment, while another worker closes it, one more
  // may be open); when all are busy, no worker accepts until one ends.
  unsigned ConnectionLimit = 1024;
  // Connections open at once from one address (an IPv6 client counts by its
  // /64 network); a new one beyond it is closed at once. 0 is no limit, as
  // it must be behind a proxy, whose connections all come from one address.
  // Unix-socket peers are never counted.
  unsigned PerAddressLimit = 0;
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
  // left queued on a shared listener; see TSocketServerOptions) and asks
  // every worker to end: each closes the connections that wait for a
  // request, lets the call it may be running return, sends every answer it
  // has begun to its end (within the timeout), and then ends. Returns
  // without waiting. Safe to call twice, and before Start.
  void BeginStop();

  // Waits until every worker has ended or DEADLINE has passed, whichever
  // comes first, and returns how many have not ended: each of those is
  // inside a call that has not returned, or still sending an answer to a
  // client that does not take it. Implies BeginStop.
  unsigned WaitStopped(std::chrono::steady_clock::time_point deadline);

  // BeginStop, then waits for every worker however long its call takes,
  // joins them and closes the listening socket. Safe to call twice.
  void Stop();

private:
  class TWorker;
  struct TShared;

  TSessionFactory FFactory;
  int FListener = -1;
  bool FSharedListener = false;
  std::unique_ptr<TShared> FShared; // what the workers count together
  std::vector<std::unique_ptr<TWorker>> FWorkers;
  // Workers whose thread has not ended yet, under FMutex; FEnded is told
  // each time one ends.
  std::mutex FMutex;
  std::condition_variable FEnded;
  unsigned FRunning = 0;
};

} // namespace bridge::detail
