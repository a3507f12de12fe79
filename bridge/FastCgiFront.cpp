#include "FastCgiFront.h"

#include "RequestHandler.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fcgiapp.h>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace bridge {

namespace {

// The most of a refused body that is read and dropped.
constexpr std::uint64_t kMaxDrain = 64u << 20;

std::string_view Param(const FCGX_Request &request, const char *name) {
  const char *value = FCGX_GetParam(name, request.envp);
  return value ? std::string_view(value) : std::string_view();
}

void Write(FCGX_Request &request, const TReply &reply) {
  std::string head;
  head.reserve(256);
  head.append("Status: ").append(std::to_string(reply.Status)).append(" ");
  head.append(StatusText(reply.Status)).append("\r\n");
  head.append("Content-Type: ").append(reply.ContentType).append("\r\n");
  head.append("Content-Length: ").append(std::to_string(reply.Body.size())).append("\r\n");
  for (const THeaderField &field : reply.Headers)
    head.append(field.first).append(": ").append(field.second).append("\r\n");
  head.append("\r\n");
  FCGX_PutStr(head.data(), static_cast<int>(head.size()), request.out);
  FCGX_PutStr(reply.Body.data(), static_cast<int>(reply.Body.size()), request.out);
}

// Reads exactly LENGTH bytes of the request body; false when the web server
// sent fewer (the client went away).
bool ReadBody(FCGX_Request &request, std::uint64_t length, std::string &body) {
  body.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const int chunk = static_cast<int>(std::min<std::uint64_t>(length - done, 1 << 20));
    const int got = FCGX_GetStr(body.data() + done, chunk, request.in);
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

void Answer(TRequestHandler &handler, FCGX_Request &request) {
  TReply reply;
  // REQUEST_URI is the raw target as the client sent it; SCRIPT_NAME and
  // PATH_INFO are the fallback of servers that do not pass it.
  std::string path(Param(request, "REQUEST_URI"));
  if (path.empty())
    path = std::string(Param(request, "SCRIPT_NAME")) + std::string(Param(request, "PATH_INFO"));
  path.resize(std::min(path.size(), path.find('?')));

  THeadInfo head;
  head.Method = Param(request, "REQUEST_METHOD");
  head.Path = path;
  head.ContentType = Param(request, "CONTENT_TYPE");
  const std::string_view lengthText = Param(request, "CONTENT_LENGTH");
  std::uint64_t length = 0;
  if (!lengthText.empty()) {
    const auto [end, ec] =
        std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    if (ec != std::errc() || end != lengthText.data() + lengthText.size()) length = UINT64_MAX;
  }
  head.ContentLength = length;

  const std::optional<TRoute> route = handler.Admit(head, reply);
  if (!route && length != UINT64_MAX) {
    // The web server has the body waiting on the connection; taking it keeps
    // the server from seeing a reset instead of the answer.
    char sink[16384];
    for (std::uint64_t left = std::min<std::uint64_t>(length, kMaxDrain); left > 0;) {
      const int got = FCGX_GetStr(
          sink, static_cast<int>(std::min<std::uint64_t>(left, sizeof sink)), request.in);
      if (got <= 0) break;
      left -= static_cast<std::uint64_t>(got);
    }
  }
  if (route) {
    if (route->Kind == TRouteKind::rkCallWithBody) {
      std::string body;
      if (!ReadBody(request, length, body)) return; // nobody is left to answer
      handler.Answer(*route, body, reply);
    } else {
      handler.Answer(*route, Param(request, "QUERY_STRING"), reply);
    }
  }
  Write(request, reply);
}

std::once_flag libraryReady;

} // namespace

TFastCgiFront::TFastCgiFront(TRequestHandler &handler) : FHandler(handler) {}

TFastCgiFront::~TFastCgiFront() {
  Stop();
}

bool TFastCgiFront::Start(const std::string &bindPath, unsigned threads, std::string &error) {
  std::call_once(libraryReady, [] { FCGX_Init(); });
  FSocket = FCGX_OpenSocket(bindPath.c_str(), 1024);
  if (FSocket < 0) {
    error = "cannot open the FastCGI socket " + bindPath;
    return false;
  }
  // libfcgi takes a bind path with a colon for TCP, anything else for a socket file.
  FSocketPath = bindPath.find(':') == std::string::npos ? bindPath : std::string();
  FStopping = false;
  for (unsigned i = 0; i < (threads ? threads : 1); ++i) FWorkers.emplace_back([this] { Serve(); });
  return true;
}

void TFastCgiFront::Serve() {
  FCGX_Request request;
  FCGX_InitRequest(&request, FSocket, FCGI_FAIL_ACCEPT_ON_INTR);
  while (!FStopping && FCGX_Accept_r(&request) == 0) {
    Answer(FHandler, request);
    FCGX_Finish_r(&request);
  }
  FCGX_Free(&request, 0);
}

void TFastCgiFront::Stop() {
  if (FSocket < 0) return;
  FStopping = true;
  FCGX_ShutdownPending();
  // Wakes every worker blocked in accept(); it then fails and the loop ends.
  shutdown(FSocket, SHUT_RDWR);
  for (std::thread &worker : FWorkers) worker.join();
  FWorkers.clear();
  close(FSocket);
  FSocket = -1;
  if (!FSocketPath.empty()) unlink(FSocketPath.c_str());
}

} // namespace bridge
