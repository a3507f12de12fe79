#include "HttpFront.h"

#include "RequestHandler.h"
#include "detail/Address.h"
#include "detail/HttpHead.h"
#include "detail/Sessions.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace bridge {

using namespace detail;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The Date header, formatted once a second per thread: formatting it per
// answer would take the C library's time zone lock every time.
std::string_view DateHeader() {
  thread_local std::time_t shown = -1;
  thread_local char text[64] = {};
  thread_local std::size_t length = 0;
  const std::time_t now = std::time(nullptr);
  if (now != shown) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    shown = now;
  }
  return {text, length};
}

void AppendNumber(std::string &out, std::uint64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// One HTTP/1.1 connection: reads requests one after another, strictly, and
// answers each through the request handler. Lives on one worker thread; its
// buffers are reused from request to request.
class THttpSession final : public TSession {
public:
  explicit THttpSession(TRequestHandler &handler) : FHandler(handler) {}

  TResult Feed(std::string &in, std::string &out) override {
    return FReadingBody ? ReadBody(in, out) : ReadHead(in, out);
  }

private:
  TResult ReadHead(std::string &in, std::string &out) {
    if (FScanned == 0) {
      // Empty lines before a request line are skipped (some clients send
      // one after a body); the deadline bounds how many can come. A CR
      // alone may be the start of one more: its LF decides.
      std::size_t blank = 0;
      while (in.compare(blank, 2, "\r\n") == 0) blank += 2;
      if (blank) in.erase(0, blank);
      if (in.empty() || in == "\r") return srMore;
    }
    // Known before the head is read, so that even its refusal has no body
    // (looked at each time: the method may arrive a byte at a time).
    FHeadOnly = in.starts_with("HEAD ");
    const std::size_t length = FindHeadEnd(in, FScanned);
    if (length == kMalformedHead) return Refuse(out, 400);
    if (length == 0) return in.size() >= kMaxHeadBytes ? Refuse(out, 431) : srMore;
    FScanned = 0;
    THttpHead head;
    if (const unsigned status = ParseRequestHead(std::string_view(in).substr(0, length), head))
      return Refuse(out, status);

    FMethod.assign(head.Method);
    FPath.assign(head.Path);
    FQuery.assign(head.Query);
    FContentType.assign(head.ContentType);
    FMinor = head.Minor;
    FKeepAlive = head.KeepAlive;
    in.erase(0, length);

    THeadInfo info;
    info.Method = FMethod;
    info.Path = FPath;
    info.ContentType = FContentType;
    if (head.Body != TBodyKind::bkChunked) info.ContentLength = head.ContentLength;
    FRoute = FHandler.Admit(info, FReply);
    const bool hasBody = head.Body != TBodyKind::bkNone;
    if (!FRoute) {
      // The unread body of a refused request would be taken for the next
      // request: the connection ends with the answer.
      if (hasBody) FKeepAlive = false;
      return Answer(out);
    }
    if (!hasBody) return Call(out);
    FChunked = head.Body == TBodyKind::bkChunked;
    FBodyLeft = head.ContentLength;
    // A body that the route does not read (a GET's) is dropped as it comes,
    // never held; the handler has refused a declared one over the limit.
    FKeepBody = FRoute->Kind == TRouteKind::rkCallWithBody;
    FChunks.Reset();
    if (head.ExpectContinue && in.empty()) out.append(kContinue);
    FReadingBody = true;
    return ReadBody(in, out);
  }

  TResult ReadBody(std::string &in, std::string &out) {
    if (FChunked) {
      switch (FChunks.Feed(in, FKeepBody ? &FBody : nullptr, FHandler.MaxBody())) {
      case TChunkedBody::csMore:
        return srMore;
      case TChunkedBody::csError:
        return Refuse(out, FChunks.Status());
      case TChunkedBody::csDone:
        FChunks.Reset();
        break;
      }
    } else {
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(FBodyLeft, in.size()));
      if (FKeepBody) FBody.append(in, 0, take);
      in.erase(0, take);
      FBodyLeft -= take;
      if (FBodyLeft > 0) return srMore;
    }
    FReadingBody = false;
    return Call(out);
  }

  TResult Call(std::string &out) {
    FHandler.Answer(*FRoute, FRoute->Kind == TRouteKind::rkCallWithBody ? FBody : FQuery, FReply);
    return Answer(out);
  }

  // A request that cannot be read on: its answer, then the connection closes.
  TResult Refuse(std::string &out, unsigned status) {
    FReadingBody = false;
    FScanned = 0;
    FKeepAlive = false;
    FChunks.Reset();
    FHandler.Refuse(status, FReply);
    return Answer(out);
  }

  // One status line, one header block, the body: every answer the same way.
  // Then everything of the request is let go, so that a connection waiting
  // for its next request holds no more than the session itself.
  TResult Answer(std::string &out) {
    const TReply &reply = FReply;
    out.append("HTTP/1.1 ");
    AppendNumber(out, reply.Status);
    out.append(" ").append(StatusText(reply.Status)).append("\r\nDate: ");
    out.append(DateHeader()).append("\r\n");
    if (!reply.ContentType.empty())
      out.append("Content-Type: ").append(reply.ContentType).append("\r\n");
    out.append("Content-Length: ");
    AppendNumber(out, reply.Body.size());
    out.append("\r\n");
    for (const THeaderField &field : reply.Headers)
      out.append(field.first).append(": ").append(field.second).append("\r\n");
    if (!FKeepAlive)
      out.append("Connection: close\r\n");
    else if (FMinor == 0)
      out.append("Connection: keep-alive\r\n");
    out.append("\r\n");
    if (!FHeadOnly) out.append(reply.Body);
    FRoute.reset();
    Release(FReply);
    for (std::string *text : {&FMethod, &FPath, &FQuery, &FContentType, &FBody}) Release(*text);
    return FKeepAlive ? srAnswered : srClose;
  }

  TRequestHandler &FHandler;
  // Reading state.
  bool FReadingBody = false;
  std::size_t FScanned = 0;
  bool FChunked = false;
  bool FKeepBody = false;
  std::uint64_t FBodyLeft = 0;
  TChunkedBody FChunks;
  // The request being answered; FRoute refers into FPath.
  std::string FMethod, FPath, FQuery, FContentType, FBody;
  unsigned FMinor = 1;
  bool FKeepAlive = true;
  bool FHeadOnly = false;
  std::optional<TRoute> FRoute;
  TReply FReply;
};

} // namespace

std::unique_ptr<TSession> detail::NewHttpSession(TRequestHandler &handler) {
  return std::make_unique<THttpSession>(handler);
}

THttpFront::THttpFront(TRequestHandler &handler)
    : FHandler(handler), FServer([this] { return NewHttpSession(FHandler); }) {}

THttpFront::~THttpFront() {
  Stop();
}

bool THttpFront::Start(const TListenAddress &address, const THttpOptions &options,
                       std::string &error) {
  const auto *where = reinterpret_cast<const sockaddr *>(&address.Storage);
  const int fd = socket(where->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, where, address.Length) != 0 || listen(fd, 1024) != 0) {
    error = "cannot listen on " + FormatAddress(where) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
  FPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
  TSocketServerOptions serverOptions;
  serverOptions.Threads = options.Threads;
  serverOptions.TimeoutSeconds = options.TimeoutSeconds;
  serverOptions.ConnectionLimit = options.ConnectionLimit;
  serverOptions.PerAddressLimit = options.PerAddressLimit;
  if (!FServer.Start(fd, serverOptions, error)) {
    FPort = 0;
    return false;
  }
  return true;
}

void THttpFront::Stop() {
  FServer.Stop();
  FPort = 0;
}

} // namespace bridge
