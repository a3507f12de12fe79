#include "detail/SocketServer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace bridge::detail {

namespace {

using TClock = std::chrono::steady_clock;

// Bytes taken from a socket per read: a whole request head or a good part of
// a body at once, and one buffer per worker, not per connection.
constexpr std::size_t kReadChunk = 64 * 1024;
// Connections accepted per wake-up before the worker looks at its others.
// One, so that a burst of new connections spreads over the workers waiting in
// epoll: a worker that took all it could (64) once left another with none of
// a client's 64 connections while the rest carried them, and the answers of
// the busiest worker made the slow end of the latency.
constexpr int kAcceptBatch = 1;
// After a final answer the connection is half-closed and what the peer still
// sends (the rest of a refused body) is read and dropped, up to this much and
// within the timeout: closing with unread bytes would reset the connection,
// and a peer still sending would lose the answer (a proxy then reports 502).
// Lingering connections are the first to make room at the limit.
constexpr std::size_t kMaxLingerBytes = 64u << 20;

// The share of the slots a peer's address counts against: the IPv4 address,
// or the /64 network of an IPv6 one (one host is given a whole /64), an
// IPv4-mapped IPv6 address counting as its IPv4 one. Empty for peers without
// an address (Unix sockets), which are not counted.
std::string AddressKey(const sockaddr_storage &peer) {
  if (peer.ss_family == AF_INET) {
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(peer).sin_addr;
    return std::string("4") + std::string(reinterpret_cast<const char *>(&v4), 4);
  }
  if (peer.ss_family == AF_INET6) {
    const auto *bytes = reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr.s6_addr; // 16 bytes
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0)
      return std::string("4") + std::string(reinterpret_cast<const char *>(bytes + 12), 4);
    return std::string("6") + std::string(reinterpret_cast<const char *>(bytes), 8);
  }
  return {};
}

struct TConnection {
  enum TState { csReceiving, csSending, csLingering };

  int Fd = -1; // -1 once closed (the object is freed after the event batch)
  std::unique_ptr<TSession> Session;
  std::string Address; // its AddressKey while counted; empty otherwise
  std::string In, Out;
  std::size_t Sent = 0;
  TState State = csReceiving;
  bool CloseAfterSend = false;
  std::size_t Drained = 0;
  TClock::time_point Deadline;
  TConnection *Prev = nullptr, *Next = nullptr;
};

// Connections of one state in deadline order. Every deadline is "now plus the
// timeout", so appending keeps the order and the head is always the first to
// expire (and the oldest).
struct TDeadlineList {
  TConnection *Head = nullptr, *Tail = nullptr;

  void Append(TConnection *c) {
    c->Prev = Tail;
    c->Next = nullptr;
    (Tail ? Tail->Next : Head) = c;
    Tail = c;
  }
  void Remove(TConnection *c) {
    (c->Prev ? c->Prev->Next : Head) = c->Next;
    (c->Next ? c->Next->Prev : Tail) = c->Prev;
    c->Prev = c->Next = nullptr;
  }
};

// What a worker publishes of the connection it would close to make room: the
// lower, the sooner. Lingering ones go first, then the one that has waited
// longest for its request (every deadline is "now plus the timeout", so the
// earliest deadline is the longest wait).
using TRank = std::int64_t;
constexpr TRank kNoVictim = INT64_MAX;
constexpr TRank kLingering = TRank(1) << 61;

} // namespace

// The slots of all workers together, and who holds them per address.
struct TSocketServer::TShared {
  unsigned Limit = 0;
  unsigned PerAddress = 0;
  std::atomic<unsigned> Count{0};
  std::mutex AddressMutex;
  std::unordered_map<std::string, unsigned> PerAddressCount;
};

class TSocketServer::TWorker {
public:
  TWorker(const TSessionFactory &factory, int listener, const TSocketServerOptions &options,
          TShared &shared, const std::vector<std::unique_ptr<TWorker>> &workers)
      : FFactory(factory), FListener(listener),
        FTimeout(std::chrono::seconds(options.TimeoutSeconds)), FShared(shared), FWorkers(workers) {
  }

  ~TWorker() {
    if (FWake >= 0) close(FWake);
    if (FEpoll >= 0) close(FEpoll);
  }

  bool Open(std::string &error) {
    FEpoll = epoll_create1(EPOLL_CLOEXEC);
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = &FWake;
    if (FEpoll < 0 || FWake < 0 || epoll_ctl(FEpoll, EPOLL_CTL_ADD, FWake, &event) != 0 ||
        !Listen()) {
      error = std::string("cannot set up a worker: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  // Starts the thread; ENDED runs on it last thing, once it has closed
  // everything.
  void Start(std::function<void()> ended) {
    FThread = std::thread([this, ended = std::move(ended)] {
      Run();
      ended();
    });
  }

  // Asks the thread to end, without waiting: it reads the request once the
  // call it may be running returns. Once is enough.
  void AskToEnd() {
    if (!FThread.joinable() || FStopAsked.exchange(true)) return;
    Wake();
  }

  // Stops taking connections for good; callable from any thread. The
  // listener stays open: what it has queued is left for whoever else holds it.
  void StopAccepting() {
    FAcceptStopped.store(true, std::memory_order_release);
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, FListener, nullptr);
  }

  // Asks the thread to end and waits for it.
  void Stop() {
    AskToEnd();
    if (FThread.joinable()) FThread.join();
  }

  // Called from another worker at the limit: close the connection published
  // as this worker's victim, to make room for one that worker accepted.
  void AskToEvict() {
    FEvictions.fetch_add(1, std::memory_order_relaxed);
    Wake();
  }

  // The rank of this worker's next victim, as last published.
  TRank PublishedVictim() const { return FVictimRank.load(std::memory_order_relaxed); }

private:
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(FWake, &one, sizeof one);
  }

  void Run() {
    FBuffer = std::make_unique<char[]>(kReadChunk);
    epoll_event events[64];
    for (;;) {
      if (FStopAsked.load() && !FStopping) BeginStopping();
      if (FStopping && !FSending.Head && !FLingering.Head) break;
      const int count = epoll_wait(FEpoll, events, 64, NextTimeoutMs());
      if (count < 0 && errno != EINTR) break;
      for (int k = 0; k < count; ++k) {
        void *tag = events[k].data.ptr;
        if (tag == &FListener)
          AcceptSome();
        else if (tag == &FWake)
          OnWake();
        else
          OnEvent(static_cast<TConnection *>(tag), events[k].events);
      }
      ExpireDeadlines();
      FreeClosed();
    }
    for (TDeadlineList *list : {&FReceiving, &FSending, &FLingering})
      while (list->Head) Close(list->Head);
    FreeClosed();
  }

  void OnWake() {
    std::uint64_t ignored;
    [[maybe_unused]] const ssize_t got = read(FWake, &ignored, sizeof ignored);
    for (unsigned n = FEvictions.exchange(0); n > 0 && Victim(); --n) Close(Victim());
  }

  // The stop: no more connections, none waiting for a request; answers that
  // are being sent go on to their end, and a connection whose answer is all
  // out ends as soon as nothing the peer sent is left unread.
  void BeginStopping() {
    FStopping = true;
    if (FListening) StopListening();
    while (FReceiving.Head) Close(FReceiving.Head);
    for (TConnection *c = FLingering.Head, *next = nullptr; c; c = next) {
      next = c->Next;
      CloseIfRead(c);
    }
  }

  // Closes C when the peer has sent nothing it has not read: the kernel then
  // still delivers what C has sent and ends with a FIN, where unread bytes
  // would make it reset the connection and drop the end of the answer.
  void CloseIfRead(TConnection *c) {
    int unread = 0;
    if (ioctl(c->Fd, FIONREAD, &unread) != 0 || unread == 0) Close(c);
  }

  bool Listen() {
    if (FAcceptStopped.load(std::memory_order_acquire)) return false;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLEXCLUSIVE;
    event.data.ptr = &FListener;
    FListening = epoll_ctl(FEpoll, EPOLL_CTL_ADD, FListener, &event) == 0;
    return FListening;
  }

  void StopListening() {
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, FListener, nullptr);
    FListening = false;
  }

  // The connection of this worker that may make room: one lingering after
  // its answer, else the one that has waited longest for its request.
  TConnection *Victim() const { return FLingering.Head ? FLingering.Head : FReceiving.Head; }

  TRank RankOf(const TConnection *c) const {
    if (!c) return kNoVictim;
    const TRank deadline = c->Deadline.time_since_epoch().count();
    return c->State == TConnection::csLingering ? deadline - kLingering : deadline;
  }

  // Tells the other workers what this one would close, after every change
  // of its lists.
  void PublishVictim() { FVictimRank.store(RankOf(Victim()), std::memory_order_relaxed); }

  // The worker holding the connection that has waited longest of all (this
  // one or another), or null when every connection is busy; RANK is what
  // that worker published.
  TWorker *VictimWorker(TRank &rank) {
    TWorker *best = this;
    rank = RankOf(Victim());
    for (const auto &worker : FWorkers) {
      const TRank published = worker.get() == this ? rank : worker->PublishedVictim();
      if (published < rank) {
        best = worker.get();
        rank = published;
      }
    }
    return rank == kNoVictim ? nullptr : best;
  }

  bool AtLimit() const { return FShared.Count.load(std::memory_order_relaxed) >= FShared.Limit; }

  // Over the limit: closes the connection that has waited longest of all,
  // or has its worker close it. Another worker's victim is claimed first
  // (its rank taken down until that worker publishes the next), so that two
  // accepts at once do not both pick it.
  void MakeRoom() {
    for (int attempt = 0;; ++attempt) {
      TRank rank = kNoVictim;
      TWorker *worker = VictimWorker(rank);
      if (!worker) return;
      if (worker == this) {
        Close(Victim());
        return;
      }
      // A worker whose lists keep changing under the claim is asked anyway.
      if (worker->FVictimRank.compare_exchange_strong(rank, kNoVictim) || attempt == 8) {
        worker->AskToEvict();
        return;
      }
    }
  }

  // Counts a connection from PEER against its address's share; false when
  // the share is taken.
  bool TakeAddressSlot(const sockaddr_storage &peer, std::string &key) {
    if (FShared.PerAddress == 0) return true;
    key = AddressKey(peer);
    if (key.empty()) return true;
    std::lock_guard<std::mutex> lock(FShared.AddressMutex);
    unsigned &count = FShared.PerAddressCount[key];
    if (count >= FShared.PerAddress) return false;
    ++count;
    return true;
  }

  void ReleaseAddressSlot(const std::string &key) {
    if (key.empty()) return;
    std::lock_guard<std::mutex> lock(FShared.AddressMutex);
    const auto it = FShared.PerAddressCount.find(key);
    if (it != FShared.PerAddressCount.end() && --it->second == 0) FShared.PerAddressCount.erase(it);
  }

  void AcceptSome() {
    // The event may come from before StopAccepting, or from a Listen that
    // raced with it.
    if (FAcceptStopped.load(std::memory_order_acquire)) {
      StopListening();
      return;
    }
    for (int k = 0; k < kAcceptBatch; ++k) {
      TRank ignored;
      if (AtLimit() && !VictimWorker(ignored)) {
        // Every connection is busy: leave new ones in the queue until one of
        // this worker's ends (another worker's end lets that one accept).
        StopListening();
        return;
      }
      sockaddr_storage peer{};
      socklen_t peerLength = sizeof peer;
      const int fd = accept4(FListener, reinterpret_cast<sockaddr *>(&peer), &peerLength,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINVAL) {
          // The listener was shut down: the server is stopping.
          StopListening();
          return;
        }
        if (errno == EMFILE || errno == ENFILE) {
          // Out of descriptors: make room like at the limit, or wait.
          if (TConnection *victim = Victim())
            Close(victim);
          else
            StopListening();
        }
        // EAGAIN: another worker took it; the rest are per-connection errors.
        if (errno == EAGAIN || errno == EMFILE || errno == ENFILE) return;
        continue;
      }
      std::string key;
      if (!TakeAddressSlot(peer, key)) {
        // Its address holds its share: this one goes, and no one else does.
        close(fd);
        continue;
      }
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // fails harmlessly off TCP
      auto *connection = new (std::nothrow) TConnection;
      if (connection) {
        connection->Fd = fd;
        try {
          connection->Address = std::move(key);
          connection->Session = FFactory();
        } catch (const std::exception &) {
          connection->Session = nullptr; // out of memory: refused below
        }
      }
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.ptr = connection;
      if (!connection || !connection->Session ||
          epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        ReleaseAddressSlot(connection ? connection->Address : key);
        close(fd);
        delete connection;
        continue;
      }
      if (FShared.Count.fetch_add(1, std::memory_order_relaxed) >= FShared.Limit) MakeRoom();
      Enter(connection, TConnection::csReceiving);
    }
  }

  // Moves C into STATE with that state's fresh deadline and epoll interest.
  void Enter(TConnection *c, TConnection::TState state) {
    if (c->Prev || c->Next || ListOf(c->State).Head == c) ListOf(c->State).Remove(c);
    const bool wantedOut = c->State == TConnection::csSending;
    c->State = state;
    c->Deadline = TClock::now() + FTimeout;
    ListOf(state).Append(c);
    PublishVictim();
    const bool wantsOut = state == TConnection::csSending;
    if (wantedOut != wantsOut) {
      epoll_event event{};
      event.events = wantsOut ? EPOLLOUT : EPOLLIN;
      event.data.ptr = c;
      if (epoll_ctl(FEpoll, EPOLL_CTL_MOD, c->Fd, &event) != 0) Close(c);
    }
  }

  TDeadlineList &ListOf(TConnection::TState state) {
    switch (state) {
    case TConnection::csSending:
      return FSending;
    case TConnection::csLingering:
      return FLingering;
    case TConnection::csReceiving:
      break;
    }
    return FReceiving;
  }

  void Close(TConnection *c) {
    if (c->Fd < 0) return;
    ListOf(c->State).Remove(c);
    PublishVictim();
    close(c->Fd); // also takes it out of the epoll set
    c->Fd = -1;
    ReleaseAddressSlot(c->Address);
    FShared.Count.fetch_sub(1, std::memory_order_relaxed);
    FClosed.push_back(c);
    if (!FListening && !FStopping) Listen();
  }

  void FreeClosed() {
    for (TConnection *c : FClosed) delete c;
    FClosed.clear();
  }

  void OnEvent(TConnection *c, std::uint32_t events) {
    if (c->Fd < 0) return; // closed earlier in this batch
    if (events & EPOLLERR) {
      Close(c);
      return;
    }
    switch (c->State) {
    case TConnection::csSending:
      Send(c);
      return;
    case TConnection::csLingering:
      Drain(c);
      return;
    case TConnection::csReceiving:
      Receive(c);
      return;
    }
  }

  void Receive(TConnection *c) {
    const ssize_t got = recv(c->Fd, FBuffer.get(), kReadChunk, 0);
    if (got < 0) {
      if (errno != EAGAIN && errno != EINTR) Close(c);
      return;
    }
    if (got > 0) c->In.append(FBuffer.get(), static_cast<std::size_t>(got));
    Process(c, got == 0);
  }

  // Feeds what C has received to its session and sends the answers, one
  // request after another while complete ones are waiting. While an answer
  // cannot be sent (the peer does not read), no further request is read or
  // answered: a connection never queues more than one answer.
  void Process(TConnection *c, bool atEnd) {
    while (c->Fd >= 0 && c->State == TConnection::csReceiving) {
      if (FStopAsked.load(std::memory_order_relaxed)) {
        // No new call once the stop has begun.
        Close(c);
        return;
      }
      TSession::TResult result;
      try {
        result = atEnd ? c->Session->FeedEnd(c->In, c->Out) : c->Session->Feed(c->In, c->Out);
      } catch (const std::exception &) {
        // Out of memory in the middle of a request: this connection ends,
        // the server and its other connections go on.
        Close(c);
        return;
      }
      if (result == TSession::srMore) {
        if (atEnd)
          Close(c);
        else if (!c->Out.empty())
          Send(c, false); // an interim answer ("100 Continue")
        return;
      }
      c->CloseAfterSend = result == TSession::srClose;
      Send(c, true);
      if (c->In.empty() || c->CloseAfterSend) return;
    }
  }

  // Writes what C has to send. Once all of an answer is out the connection
  // waits for its next request (or closes); while the peer is not reading,
  // it waits to send, under the same deadline as a request.
  void Send(TConnection *c, bool answered = true) {
    while (c->Sent < c->Out.size()) {
      const ssize_t put =
          send(c->Fd, c->Out.data() + c->Sent, c->Out.size() - c->Sent, MSG_NOSIGNAL);
      if (put > 0) {
        c->Sent += static_cast<std::size_t>(put);
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else if (put < 0 && errno == EAGAIN) {
        if (c->State != TConnection::csSending) Enter(c, TConnection::csSending);
        return;
      } else {
        Close(c);
        return;
      }
    }
    // Between requests a connection keeps no buffer: a thousand idle
    // connections must not hold their last requests and answers.
    Release(c->Out);
    c->Sent = 0;
    if (c->In.empty()) Release(c->In);
    const bool stopping = FStopAsked.load(std::memory_order_relaxed);
    if (c->CloseAfterSend || (stopping && answered)) {
      shutdown(c->Fd, SHUT_WR);
      Enter(c, TConnection::csLingering);
      if (stopping) CloseIfRead(c);
      return;
    }
    const bool wasSending = c->State == TConnection::csSending;
    if (answered || wasSending) Enter(c, TConnection::csReceiving);
    // Requests that arrived behind the one just answered.
    if (wasSending && c->Fd >= 0 && !c->In.empty()) Process(c, false);
  }

  void Drain(TConnection *c) {
    const ssize_t got = recv(c->Fd, FBuffer.get(), kReadChunk, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    c->Drained += got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0 || c->Drained > kMaxLingerBytes) Close(c);
  }

  void ExpireDeadlines() {
    const TClock::time_point now = TClock::now();
    for (TDeadlineList *list : {&FReceiving, &FSending, &FLingering})
      while (list->Head && list->Head->Deadline <= now) Close(list->Head);
  }

  int NextTimeoutMs() const {
    TClock::time_point next = TClock::time_point::max();
    for (const TDeadlineList *list : {&FReceiving, &FSending, &FLingering})
      if (list->Head && list->Head->Deadline < next) next = list->Head->Deadline;
    if (next == TClock::time_point::max()) return -1;
    const auto left = next - TClock::now();
    if (left <= TClock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }

  const TSessionFactory &FFactory;
  int FListener; // its address tags the listener's events
  const TClock::duration FTimeout;
  TShared &FShared;
  const std::vector<std::unique_ptr<TWorker>> &FWorkers;
  int FEpoll = -1;
  int FWake = -1;
  bool FListening = false;
  std::atomic<bool> FAcceptStopped{false};
  bool FStopping = false; // the stop has begun on this thread
  std::atomic<bool> FStopAsked{false};
  std::atomic<unsigned> FEvictions{0};
  std::atomic<TRank> FVictimRank{kNoVictim};
  std::unique_ptr<char[]> FBuffer;
  TDeadlineList FReceiving, FSending, FLingering;
  std::vector<TConnection *> FClosed;
  std::thread FThread;
};

TSocketServer::TSocketServer(TSessionFactory factory) : FFactory(std::move(factory)) {}

TSocketServer::~TSocketServer() {
  Stop();
}

bool TSocketServer::Start(int listener, const TSocketServerOptions &options, std::string &error) {
  FListener = listener;
  FSharedListener = options.SharedListener;
  const unsigned threads = options.Threads ? options.Threads : 1;
  FShared = std::make_unique<TShared>();
  FShared->Limit = std::max(1u, options.ConnectionLimit);
  FShared->PerAddress = options.PerAddressLimit;
  for (unsigned k = 0; k < threads; ++k) {
    auto worker = std::make_unique<TWorker>(FFactory, listener, options, *FShared, FWorkers);
    if (!worker->Open(error)) {
      FWorkers.clear();
      close(FListener);
      FListener = -1;
      return false;
    }
    FWorkers.push_back(std::move(worker));
  }
  FRunning = static_cast<unsigned>(FWorkers.size());
  for (auto &worker : FWorkers)
    worker->Start([this] {
      std::lock_guard<std::mutex> lock(FMutex);
      --FRunning;
      FEnded.notify_all();
    });
  return true;
}

void TSocketServer::BeginStop() {
  // Shut down rather than closed: the number stays reserved while workers
  // still have it in their epoll sets, yet the kernel refuses new
  // connections at once (TCP and Unix sockets alike) and accept fails.
  // A shared listener must stay usable for the process that shares it.
  if (FSharedListener)
    for (auto &worker : FWorkers) worker->StopAccepting();
  else if (FListener >= 0)
    shutdown(FListener, SHUT_RDWR);
  for (auto &worker : FWorkers) worker->AskToEnd();
}

unsigned TSocketServer::WaitStopped(std::chrono::steady_clock::time_point deadline) {
  BeginStop();
  std::unique_lock<std::mutex> lock(FMutex);
  FEnded.wait_until(lock, deadline, [this] { return FRunning == 0; });
  return FRunning;
}

void TSocketServer::Stop() {
  BeginStop();
  for (auto &worker : FWorkers) worker->Stop();
  FWorkers.clear();
  if (FListener >= 0) close(FListener);
  FListener = -1;
}

} // namespace bridge::detail
