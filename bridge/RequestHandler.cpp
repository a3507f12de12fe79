/*
 * Decides the whole answer to a request in two steps: Admit routes the head and either fills the
 * reply with a refusal or returns a route, and Answer then turns that route and its input into a
 * reply. Text travels as UTF-8 outside and UTF-16 towards the invoker, so Answer converts before
 * the call and SplitResponse takes the result apart afterwards. Refusals and failures end in
 * SetError, which rewrites the reply completely. The exposed list is read without a lock, so it
 * must be set before requests are served.
 */
#include "RequestHandler.h"

#include "Invoker.h"

#include <BStr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

using namespace lp;

namespace bridge {

using namespace detail;

namespace {

constexpr std::string_view kPlain = "text/plain; charset=utf-8";

// Replaces all four fields, so nothing of an earlier answer survives. Extra headers, such as Allow
// for a 405, must therefore be added after this call. BODY comes without a line break, since one
// is appended here.
void SetError(TReply &reply, unsigned status, std::string body) {
  reply.Status = status;
  reply.ContentType = kPlain;
  reply.Headers.clear();
  // A browser must not guess markup into an error text that may quote a request.
  reply.Headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.Body = std::move(body);
  reply.Body.push_back('\n');
}

// Both unknown cases give 404, so the status alone does not tell a missing class from a missing
// method. csFailed leaves the switch for the final 500, as would a value outside the enumeration.
unsigned StatusOf(TCallStatus status) {
  switch (status) {
  case TCallStatus::csOk:
    return 200;
  case TCallStatus::csUnknownProgId:
  case TCallStatus::csUnknownMethod:
    return 404;
  case TCallStatus::csFailed:
    break;
  }
  return 500;
}

constexpr std::string_view kFormPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>fieldhub test form</title>
</head>
<body>
<h1>fieldhub test form</h1>
<form id="fields" method="post" action="/fieldhub.routines/DoPost" accept-charset="windows-1252">
<p><label for="name">Name</label> <input id="name" name="name" type="text"></p>
<p><label for="city">City</label> <input id="city" name="city" type="text"></p>
<p><label for="comment">Comment</label><br><textarea id="comment" name="comment" rows="4" cols="40"></textarea></p>
<p><button id="send" type="submit">Send</button></p>
</form>
</body>
</html>
)";

} // namespace

std::string_view StatusText(unsigned status) {
  switch (status) {
  case 200:
    return "OK";
  case 400:
    return "Bad Request";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 413:
    return "Content Too Large";
  case 408:
    return "Request Timeout";
  case 415:
    return "Unsupported Media Type";
  case 417:
    return "Expectation Failed";
  case 431:
    return "Request Header Fields Too Large";
  case 500:
    return "Internal Server Error";
  case 501:
    return "Not Implemented";
  case 503:
    return "Service Unavailable";
  case 505:
    return "HTTP Version Not Supported";
  default:
    return "Unknown";
  }
}

std::string_view FormPage() {
  return kFormPage;
}

// The line is built before the lock is taken, so threads wait for each other only while counting
// and writing. The counters are shared by all callers, which makes the limit one for the whole
// process.
void LogToStandardError(std::string_view line) {
  static std::mutex mutex;
  static std::chrono::steady_clock::time_point second;
  static unsigned shown = 0, dropped = 0;
  constexpr unsigned kPerSecond = 20;
  constexpr std::size_t kMaxBytes = 500;

  std::string text = "autobridge: ";
  // The limit counts bytes of the input, not of the output: an escaped byte grows to four
  // characters, so 500 control bytes print as 2000.
  for (std::size_t k = 0; k < line.size() && k < kMaxBytes; ++k) {
    const auto c = static_cast<unsigned char>(line[k]);
    // Escaping line breaks keeps one failure on one log line: byte 0x0A becomes the four
    // characters \x0A. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
    if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    } else {
      text += static_cast<char>(c);
    }
  }
  if (line.size() > kMaxBytes) text += "...";
  text += '\n';

  std::lock_guard<std::mutex> lock(mutex);
  const auto now = std::chrono::steady_clock::now();
  // A window starts with the first line that comes a second or more after the previous window
  // began. Only the shown count restarts; the dropped count is kept until it has been reported.
  if (now - second >= std::chrono::seconds(1)) {
    second = now;
    shown = 0;
  }
  if (shown >= kPerSecond) {
    ++dropped;
    return;
  }
  ++shown;
  // With 50 lines in one window, 20 are printed and 30 counted; the next line that gets through is
  // preceded by the note about 30. The note itself does not count towards the limit.
  if (dropped) {
    std::fprintf(stderr, "autobridge: (%u more failures not shown)\n", dropped);
    dropped = 0;
  }
  std::fputs(text.c_str(), stderr);
}

TRequestHandler::TRequestHandler(TInvoker &invoker, std::size_t maxBody, TErrorLog log)
    : FInvoker(invoker), FMaxBody(maxBody), FLog(std::move(log)) {}

void TRequestHandler::Expose(std::vector<std::string> progIds) {
  FExposed = std::move(progIds);
}

// The comparison is exact, including letter case. An empty list means no restriction, so it cannot
// be used to block every class.
bool TRequestHandler::IsExposed(std::string_view progId) const {
  return FExposed.empty() || std::find(FExposed.begin(), FExposed.end(), progId) != FExposed.end();
}

// Logs a line such as "x.y/DoPost: Arithmetic overflow." and gives the client a fixed sentence. An
// empty log function is allowed and skips the logging.
void TRequestHandler::CallFailed(std::string_view progId, std::string_view method,
                                 const std::string &detail, TReply &reply) const {
  // The detail may name files of the registry or of the library; it is for
  // whoever runs the server, not for the client.
  if (FLog) FLog(std::string(progId) + "/" + std::string(method) + ": " + detail);
  SetError(reply, 500, "The call failed.");
}

void TRequestHandler::Refuse(unsigned status, TReply &reply) const {
  static constexpr std::pair<unsigned, std::string_view> reasons[] = {
      {400, "Bad request."},
      {408, "The request did not arrive in time."},
      {417, "Only the expectation 100-continue is supported."},
      {431, "The request head is too large."},
      {501, "Only the chunked transfer coding is supported."},
      {505, "Only HTTP/1.0 and HTTP/1.1 are supported."},
  };
  // Kept out of the table because its text contains the configured limit.
  if (status == 413) return BodyTooLarge(reply);
  for (const auto &[code, reason] : reasons)
    if (code == status) return SetError(reply, status, std::string(reason));
  // A status outside the table gets its reason phrase as the text: 503 gives "Service
  // Unavailable.", and one StatusText does not know gives "Unknown.".
  SetError(reply, status, std::string(StatusText(status)) + ".");
}

// The order of the checks decides which refusal a request with several faults gets: path and
// method first, then class, content type and size. A POST that is too large and also has the wrong
// content type is thus answered 415, not 413.
std::optional<TRoute> TRequestHandler::Admit(const THeadInfo &head, TReply &reply) {
  const TRoute route = RouteRequest(head.Method, head.Path);
  // A body that the route does not read is dropped as it arrives, yet over
  // the limit it is refused like any other: no request makes the server read
  // more than that.
  const bool tooLarge = head.ContentLength && *head.ContentLength > FMaxBody;
  // The form page needs no class, so it is settled here with only the size check. Both call kinds
  // leave the switch for the checks below.
  switch (route.Kind) {
  case TRouteKind::rkFormPage:
    if (!tooLarge) return route;
    BodyTooLarge(reply);
    return std::nullopt;
  case TRouteKind::rkNotFound:
    SetError(reply, 404, "Not found.");
    return std::nullopt;
  case TRouteKind::rkMethodNotAllowed:
    SetError(reply, 405, "Method not allowed.");
    reply.Headers.emplace_back("Allow", std::string(route.Allow));
    return std::nullopt;
  case TRouteKind::rkCallWithQuery:
  case TRouteKind::rkCallWithBody:
    break;
  }
  // Comes before Resolve, so the invoker is never asked about a class that is not exposed.
  if (!IsExposed(route.ProgId)) {
    SetError(reply, 404, "No class is registered as " + std::string(route.ProgId) + ".");
    return std::nullopt;
  }
  const TCallResult known = FInvoker.Resolve(route.ProgId, route.Method);
  // Tested apart from the other failures because this message goes to the log, while the messages
  // for an unknown class or method are sent to the client.
  if (known.Status == TCallStatus::csFailed) {
    CallFailed(route.ProgId, route.Method, known.Message, reply);
    return std::nullopt;
  }
  if (known.Status != TCallStatus::csOk) {
    SetError(reply, StatusOf(known.Status), known.Message);
    return std::nullopt;
  }
  if (route.Kind == TRouteKind::rkCallWithBody && !IsFormContentType(head.ContentType)) {
    SetError(reply, 415, "The request body must be application/x-www-form-urlencoded.");
    return std::nullopt;
  }
  if (tooLarge) {
    BodyTooLarge(reply);
    return std::nullopt;
  }
  return route;
}

void TRequestHandler::BodyTooLarge(TReply &reply) const {
  SetError(reply, 413, "The request body is larger than " + std::to_string(FMaxBody) + " bytes.");
}

// ROUTE should come from Admit, as neither exposure nor size is checked again here. Every path
// sets the reply completely.
void TRequestHandler::Answer(const TRoute &route, std::string_view input, TReply &reply) {
  if (route.Kind == TRouteKind::rkFormPage) {
    reply.Status = 200;
    reply.ContentType = "text/html; charset=utf-8";
    reply.Headers.clear();
    reply.Body.assign(kFormPage);
    return;
  }
  std::u16string request;
  // Conversion comes before the call, so input that is not valid UTF-8 never reaches the invoked
  // method.
  if (!Utf8ToUtf16(input, &request)) {
    SetError(reply, 400, "The request is not valid UTF-8.");
    return;
  }
  std::u16string response;
  const TCallResult result = FInvoker.Call(route.ProgId, route.Method, request, response);
  if (result.Status == TCallStatus::csFailed) {
    CallFailed(route.ProgId, route.Method, result.Message, reply);
    return;
  }
  // An earlier successful Resolve does not rule this out: Call reports its own status, and an
  // unknown class or method still becomes a 404 here.
  if (result.Status != TCallStatus::csOk) {
    SetError(reply, StatusOf(result.Status), result.Message);
    return;
  }
  // Reached only on csOk, the one status for which the response holds what the method left. The
  // parts are moved, so they must not be used afterwards.
  TResponseParts parts = SplitResponse(response);
  reply.Status = 200;
  reply.ContentType = std::move(parts.ContentType);
  reply.Headers = std::move(parts.Headers);
  reply.Body = std::move(parts.Body);
}

} // namespace bridge
