// What the bridge answers to one HTTP request, whichever front received it.
// The fronts (HttpFront for HTTP/1.1, FastCgiFront for FastCGI) only read
// requests and move bytes; every decision about status, headers and body is
// made here, so both answer alike and the decisions are tested without sockets.
#pragma once

#include "detail/HeaderBlock.h"
#include "detail/Routing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

class TInvoker;

// One answer, ready for a front to send.
struct TReply {
  unsigned Status = 200;
  std::string ContentType;
  // Further header fields, each already well formed (see SplitResponse).
  std::vector<detail::THeaderField> Headers;
  std::string Body;
};

// The reason phrase of the statuses the bridge sends ("Not Found").
std::string_view StatusText(unsigned status);

// The request's own bytes that a front hands over.
struct THeadInfo {
  std::string_view Method;      // "GET", "POST", ...
  std::string_view Path;        // raw target up to "?", not percent-decoded
  std::string_view ContentType; // empty when the request has none
  // The declared body length; nullopt when the request did not declare one
  // (chunked) and the front must count while it reads.
  std::optional<std::uint64_t> ContentLength;
};

// Where the detail of a failed call goes (the client is told only that the
// call failed): one line of text, without its line break. Called from any
// thread at once.
using TErrorLog = std::function<void(std::string_view line)>;

// The default TErrorLog: "autobridge: LINE" on standard error, control
// characters shown as "\xNN", at most 500 bytes of it, and at most 20 lines
// a second (a flood of failing requests must not flood the log; how many were
// left out is said once the next line gets through).
void LogToStandardError(std::string_view line);

class TRequestHandler {
public:
  // INVOKER must outlive the handler and be safe to call from many threads;
  // MAXBODY is the largest request body accepted, in bytes. LOG receives the
  // detail of each failed call.
  TRequestHandler(TInvoker &invoker, std::size_t maxBody, TErrorLog log = LogToStandardError);

  std::size_t MaxBody() const { return FMaxBody; }

  // Limits the classes a client may call to PROGIDS (exact programmatic
  // identifiers); any other answers 404 as if it were not registered. An
  // empty list (the default) leaves every registered class reachable. Call
  // before serving starts.
  void Expose(std::vector<std::string> progIds);

  // First look at a request, before its body is read: routes it and refuses
  // what cannot succeed (404 unknown path, class or method; 405 method; 415
  // content type of a POST; 413 declared length over MaxBody, whether the
  // route reads a body or not). Returns the
  // route and leaves REPLY alone when the front should read the body (POST)
  // or take the query (GET) and call Answer; returns nullopt with REPLY set to
  // the final answer otherwise. Thread-safe; HEAD.Path must outlive the route.
  std::optional<detail::TRoute> Admit(const THeadInfo &head, TReply &reply);

  // Answers an admitted request. INPUT is the raw query (call with query), the
  // raw body (call with body) or ignored (form page); it is taken as UTF-8
  // (400 when it is not). A call that succeeds gives the library's response
  // split into headers and a UTF-8 body (200); a failed call gives 500 with a
  // short plain-text reason. Thread-safe.
  void Answer(const detail::TRoute &route, std::string_view input, TReply &reply);

  // The 413 answer, for a front that finds the body over MaxBody while reading.
  void BodyTooLarge(TReply &reply) const;

  // The answer to a request a front refuses before routing it: STATUS is
  // 400, 408, 413, 417, 431, 501 or 505 (a short plain-text reason; any other
  // status gets a generic one).
  void Refuse(unsigned status, TReply &reply) const;

private:
  bool IsExposed(std::string_view progId) const;
  void CallFailed(std::string_view progId, std::string_view method, const std::string &detail,
                  TReply &reply) const;

  TInvoker &FInvoker;
  std::size_t FMaxBody;
  TErrorLog FLog;
  std::vector<std::string> FExposed;
};

// The fixed test page served at "/": a form that posts to fieldhub.routines'
// DoPost in windows-1252, so typed accents arrive as the decoder maps them.
std::string_view FormPage();

} // namespace bridge
