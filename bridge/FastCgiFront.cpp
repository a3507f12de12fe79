#include "FastCgiFront.h"

#include "RequestHandler.h"
#include "detail/Activation.h"
#include "detail/Address.h"
#include "detail/FastCgiRecords.h"
#include "detail/Sessions.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace bridge {

using namespace detail;

namespace {

using namespace detail::fastcgi;

// One connection from the web server. Requests come one at a time (the
// bridge says it does not multiplex); each is a BEGIN_REQUEST, its
// parameters, its body on STDIN, and is answered on STDOUT followed by
// END_REQUEST.
class TFastCgiSession final : public TSession {
public:
  explicit TFastCgiSession(TRequestHandler &handler) : FHandler(handler) {}

  TResult Feed(std::string &in, std::string &out) override {
    std::size_t used = 0;
    TResult result = srMore;
    TRecord record;
    while (result == srMore) {
      const TSplit split = SplitRecord(std::string_view(in).substr(used), record);
      if (split == TSplit::spIncomplete) break;
      if (split == TSplit::spMalformed) {
        // Not FastCGI (or not a version this side speaks): nothing can be
        // answered in a protocol the peer does not follow.
        in.clear();
        return srClose;
      }
      used += record.Size;
      result = OnRecord(record, out);
    }
    in.erase(0, used);
    return result;
  }

private:
  TResult OnRecord(const TRecord &record, std::string &out) {
    if (record.RequestId == 0) {
      AnswerManagement(record, out);
      return srMore;
    }
    switch (record.Type) {
    case kBeginRequest:
      return Begin(record, out);
    case kAbortRequest:
      if (!FActive || record.RequestId != FId) return srMore;
      FActive = false;
      ReleaseRequest();
      PutEndRequest(out, record.RequestId, kRequestComplete);
      return FKeepConnection ? srAnswered : srClose;
    case kParams:
      if (!FActive || record.RequestId != FId) return srMore;
      if (FParamsDone) return srClose;
      if (record.Content.empty()) {
        FParamsDone = true;
        if (!ParseParams(FParamBytes, FParams)) return srClose;
        // Only a POST's body is read by a call; any other is counted and
        // dropped as it comes, never held.
        FKeepBody = Param("REQUEST_METHOD") == "POST";
        return srMore;
      }
      if (FParamBytes.size() + record.Content.size() > kMaxParamBytes) return srClose;
      FParamBytes.append(record.Content);
      return srMore;
    case kStdin:
      if (!FActive || record.RequestId != FId) return srMore;
      if (!FParamsDone) return srClose;
      if (record.Content.empty()) return Answer(out);
      // Past the limit the body is read on and dropped, then answered 413.
      FBodySize += record.Content.size();
      if (FBodySize > FHandler.MaxBody()) {
        FTooLarge = true;
        Release(FBody);
      } else if (FKeepBody) {
        FBody.append(record.Content);
      }
      return srMore;
    default:
      // DATA belongs to the filter role; records of other types have no
      // meaning from a web server and are ignored.
      return srMore;
    }
  }

  TResult Begin(const TRecord &record, std::string &out) {
    TBeginRequest begin;
    if (!ParseBeginRequest(record.Content, begin)) return srClose;
    if (FActive) {
      if (record.RequestId == FId) return srClose;
      PutEndRequest(out, record.RequestId, kCantMultiplex);
      return srMore;
    }
    FKeepConnection = begin.KeepConnection;
    if (begin.Role != kResponder) {
      PutEndRequest(out, record.RequestId, kUnknownRole);
      return FKeepConnection ? srAnswered : srClose;
    }
    FActive = true;
    FId = record.RequestId;
    FParamsDone = false;
    FTooLarge = false;
    FKeepBody = false;
    FBodySize = 0;
    FParamBytes.clear();
    FParams.clear();
    FBody.clear();
    return srMore;
  }

  std::string_view Param(std::string_view name) const {
    for (const auto &[key, value] : FParams)
      if (key == name) return value;
    return {};
  }

  TResult Answer(std::string &out) {
    FActive = false;
    TReply reply;
    const std::string_view method = Param("REQUEST_METHOD");
    if (FTooLarge) {
      FHandler.BodyTooLarge(reply);
    } else {
      // REQUEST_URI is the raw target as the client sent it; SCRIPT_NAME and
      // PATH_INFO are the fallback of servers that do not pass it.
      FPath.assign(Param("REQUEST_URI"));
      if (FPath.empty()) FPath.assign(Param("SCRIPT_NAME")).append(Param("PATH_INFO"));
      FPath.resize(std::min(FPath.size(), FPath.find('?')));
      THeadInfo head;
      head.Method = method;
      head.Path = FPath;
      head.ContentType = Param("CONTENT_TYPE");
      const std::string_view lengthText = Param("CONTENT_LENGTH");
      std::uint64_t length = 0;
      const auto [end, ec] =
          std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
      const bool lengthOk = lengthText.empty() ? FBodySize == 0
                                               : ec == std::errc() &&
                                                     end == lengthText.data() + lengthText.size() &&
                                                     length == FBodySize;
      head.ContentLength = FBodySize;
      if (!lengthOk) {
        // The web server's framing and its CONTENT_LENGTH disagree.
        FHandler.Refuse(400, reply);
      } else if (const std::optional<TRoute> route = FHandler.Admit(head, reply)) {
        FHandler.Answer(*route,
                        route->Kind == TRouteKind::rkCallWithBody ? std::string_view(FBody)
                                                                  : Param("QUERY_STRING"),
                        reply);
      }
    }
    FText.clear();
    FText.append("Status: ").append(std::to_string(reply.Status)).append(" ");
    FText.append(StatusText(reply.Status)).append("\r\n");
    if (!reply.ContentType.empty())
      FText.append("Content-Type: ").append(reply.ContentType).append("\r\n");
    FText.append("Content-Length: ").append(std::to_string(reply.Body.size())).append("\r\n");
    for (const THeaderField &field : reply.Headers)
      FText.append(field.first).append(": ").append(field.second).append("\r\n");
    FText.append("\r\n");
    if (method != "HEAD") FText.append(reply.Body);
    PutStream(out, kStdout, FId, FText);
    PutEndRequest(out, FId, kRequestComplete);
    ReleaseRequest();
    return FKeepConnection ? srAnswered : srClose;
  }

  // A connection waiting for its next request keeps no buffer of the last.
  void ReleaseRequest() {
    Release(FParams);
    for (std::string *buffer : {&FBody, &FText, &FParamBytes, &FPath}) Release(*buffer);
  }

  TRequestHandler &FHandler;
  bool FActive = false;
  std::uint16_t FId = 0;
  bool FKeepConnection = false;
  bool FParamsDone = false;
  bool FTooLarge = false;
  bool FKeepBody = false;
  std::uint64_t FBodySize = 0; // body bytes received, kept or not
  std::string FParamBytes, FBody, FPath, FText;
  TParams FParams; // views into FParamBytes
};

// A listening Unix socket at PATH; -1 with ERROR set when it cannot be made.
int ListenUnix(const std::string &path, std::string &error) {
  sockaddr_un where{};
  if (path.empty() || path.size() >= sizeof where.sun_path) {
    error = "the FastCGI socket path must have 1 to " + std::to_string(sizeof where.sun_path - 1) +
            " bytes";
    return -1;
  }
  // A socket left by an earlier run is replaced; any other file is not ours.
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      error = path + " exists and is not a socket";
      return -1;
    }
    unlink(path.c_str());
  }
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) != 0 ||
      listen(fd, 1024) != 0) {
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

int ListenTcp(const std::string &text, unsigned &port, std::string &error) {
  TListenAddress address;
  if (!ParseListenAddress(text, address, error)) return -1;
  const auto *where = reinterpret_cast<const sockaddr *>(&address.Storage);
  const int fd = socket(where->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, where, address.Length) != 0 || listen(fd, 1024) != 0) {
    error = "cannot listen on " + text + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
  port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
  return fd;
}

} // namespace

std::unique_ptr<TSession> detail::NewFastCgiSession(TRequestHandler &handler) {
  return std::make_unique<TFastCgiSession>(handler);
}

TFastCgiFront::TFastCgiFront(TRequestHandler &handler)
    : FHandler(handler), FServer([this] { return NewFastCgiSession(FHandler); }) {}

TFastCgiFront::~TFastCgiFront() {
  Stop();
}

bool TFastCgiFront::Start(const std::string &bindPath, const TSocketServerOptions &options,
                          std::string &error) {
  // A colon means an address (a Unix socket path with one must be written
  // with a slash in front, e.g. ./a:b).
  const bool tcp = bindPath.find(':') != std::string::npos && bindPath.find('/') != 0 &&
                   bindPath.rfind("./", 0) != 0;
  const bool activated = bindPath == kActivatedSocket;
  const int fd = activated ? TakeActivatedSocket(error)
                 : tcp     ? ListenTcp(bindPath, FPort, error)
                           : ListenUnix(bindPath, error);
  if (fd < 0) return false;
  // The service manager owns a passed socket's file and keeps the socket.
  FSocketPath = tcp || activated ? std::string() : bindPath;
  TSocketServerOptions serverOptions = options;
  serverOptions.SharedListener = activated;
  if (!FServer.Start(fd, serverOptions, error)) {
    Stop();
    return false;
  }
  return true;
}

void TFastCgiFront::BeginStop() {
  FServer.BeginStop();
  // Removed now rather than after the workers end: a process that cannot
  // wait for a stuck call ends without reaching Stop.
  if (!FSocketPath.empty()) unlink(FSocketPath.c_str());
  FSocketPath.clear();
}

unsigned TFastCgiFront::WaitStopped(std::chrono::steady_clock::time_point deadline) {
  BeginStop();
  return FServer.WaitStopped(deadline);
}

void TFastCgiFront::Stop() {
  BeginStop();
  FServer.Stop();
  FPort = 0;
}

} // namespace bridge
