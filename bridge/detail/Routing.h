// Which action a request line asks for. Pure functions of the method and the
// raw path, so the fronts (HTTP and FastCGI) route alike.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <string_view>

namespace bridge::detail {

enum class TRouteKind {
  rkFormPage,        // GET or HEAD "/": the page with the test form
  rkCallWithQuery,   // GET or HEAD "/PROGID/METHOD": the raw query string is the request
  rkCallWithBody,    // POST "/PROGID/METHOD": the raw form body is the request
  rkNotFound,        // no such resource
  rkMethodNotAllowed // a resource that exists, with a method it does not answer
};

struct TRoute {
  TRouteKind Kind = TRouteKind::rkNotFound;
  // For the two call kinds: views into the path given to RouteRequest.
  std::string_view ProgId;
  std::string_view Method;
  // For rkMethodNotAllowed: the value of the Allow header.
  std::string_view Allow;
};

// Routes METHOD (case-sensitive, as HTTP methods are) and PATH (the raw request
// target without its query, not percent-decoded). A call path is exactly two
// segments: a programmatic identifier as the registry accepts it
// (IsValidProgId) and a method name (a letter or "_" then letters, digits or
// "_", at most 127 characters). The strict shapes keep a path from ever naming
// anything but a registry entry.
// The result refers into PATH, which must outlive it.
TRoute RouteRequest(std::string_view method, std::string_view path);

// True when CONTENTTYPE (a Content-Type header value) is
// application/x-www-form-urlencoded, in any letter case and with any
// parameters.
bool IsFormContentType(std::string_view contentType);

} // namespace bridge::detail
