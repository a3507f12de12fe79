#include "RequestHandler.h"

#include "Invoker.h"

#include <BStr.h>

namespace bridge {

namespace {

constexpr std::string_view kPlain = "text/plain; charset=utf-8";

void SetError(TReply &reply, unsigned status, std::string body) {
  reply.Status = status;
  reply.ContentType = kPlain;
  reply.Headers.clear();
  // A browser must not guess markup into an error text that may quote a request.
  reply.Headers.emplace_back("X-Content-Type-Options", "nosniff");
  reply.Body = std::move(body);
  reply.Body.push_back('\n');
}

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
  case 415:
    return "Unsupported Media Type";
  case 500:
    return "Internal Server Error";
  case 503:
    return "Service Unavailable";
  default:
    return "Unknown";
  }
}

std::string_view FormPage() {
  return kFormPage;
}

TRequestHandler::TRequestHandler(TInvoker &invoker, std::size_t maxBody)
    : FInvoker(invoker), FMaxBody(maxBody) {}

std::optional<TRoute> TRequestHandler::Admit(const THeadInfo &head, TReply &reply) {
  const TRoute route = RouteRequest(head.Method, head.Path);
  switch (route.Kind) {
  case TRouteKind::rkFormPage:
    return route;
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
  const TCallResult known = FInvoker.Resolve(route.ProgId, route.Method);
  if (known.Status != TCallStatus::csOk) {
    SetError(reply, StatusOf(known.Status), known.Message);
    return std::nullopt;
  }
  if (route.Kind == TRouteKind::rkCallWithBody) {
    if (!IsFormContentType(head.ContentType)) {
      SetError(reply, 415, "The request body must be application/x-www-form-urlencoded.");
      return std::nullopt;
    }
    if (head.ContentLength && *head.ContentLength > FMaxBody) {
      BodyTooLarge(reply);
      return std::nullopt;
    }
  }
  return route;
}

void TRequestHandler::BodyTooLarge(TReply &reply) const {
  SetError(reply, 413, "The request body is larger than " + std::to_string(FMaxBody) + " bytes.");
}

void TRequestHandler::Answer(const TRoute &route, std::string_view input, TReply &reply) {
  if (route.Kind == TRouteKind::rkFormPage) {
    reply.Status = 200;
    reply.ContentType = "text/html; charset=utf-8";
    reply.Headers.clear();
    reply.Body.assign(kFormPage);
    return;
  }
  std::u16string request;
  if (!Utf8ToUtf16(input, &request)) {
    SetError(reply, 400, "The request is not valid UTF-8.");
    return;
  }
  std::u16string response;
  const TCallResult result = FInvoker.Call(route.ProgId, route.Method, request, response);
  if (result.Status != TCallStatus::csOk) {
    const unsigned status = StatusOf(result.Status);
    SetError(reply, status, status == 500 ? "The call failed: " + result.Message : result.Message);
    return;
  }
  TResponseParts parts = SplitResponse(response);
  reply.Status = 200;
  reply.ContentType = std::move(parts.ContentType);
  reply.Headers = std::move(parts.Headers);
  reply.Body = std::move(parts.Body);
}

} // namespace bridge
