/*
 * Sorts a request by comparing and slicing the given views, without copying text or keeping state.
 * RouteRequest starts from a default rkNotFound route and returns it untouched when the path fails
 * a check; for an accepted path the method picks the outcome. IsFormContentType is a separate test
 * on a header value.
 */
#include "detail/Routing.h"

#include <Registry.h>

#include <algorithm>

using namespace lp;

namespace bridge::detail {

namespace {

constexpr std::size_t MaxNameLength = 127;

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsMethodName(std::string_view s) {
  // The empty test comes first because front() needs a character.
  if (s.empty() || s.size() > MaxNameLength || IsDigit(s.front())) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; });
}

} // namespace

TRoute RouteRequest(std::string_view method, std::string_view path) {
  TRoute route;
  const bool get = method == "GET" || method == "HEAD";
  if (path == "/") {
    if (get) {
      route.Kind = TRouteKind::rkFormPage;
    } else {
      route.Kind = TRouteKind::rkMethodNotAllowed;
      route.Allow = "GET, HEAD";
    }
    return route;
  }
  if (path.size() < 2 || path.front() != '/') return route;
  const std::string_view rest = path.substr(1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return route;
  const std::string_view progId = rest.substr(0, slash);
  // Takes everything after the first slash: "/A.B/Run/x" gives "Run/x", which IsMethodName refuses
  // for its slash.
  const std::string_view name = rest.substr(slash + 1);
  if (!IsValidProgId(progId) || !IsMethodName(name)) return route;
  route.ProgId = progId;
  route.Method = name;
  if (get) {
    route.Kind = TRouteKind::rkCallWithQuery;
  } else if (method == "POST") {
    route.Kind = TRouteKind::rkCallWithBody;
  } else {
    route.Kind = TRouteKind::rkMethodNotAllowed;
    route.Allow = "GET, HEAD, POST";
  }
  return route;
}

bool IsFormContentType(std::string_view contentType) {
  constexpr std::string_view form = "application/x-www-form-urlencoded";
  std::size_t end = contentType.find(';');
  if (end == std::string_view::npos) end = contentType.size();
  std::string_view media = contentType.substr(0, end);
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  // Sizes are compared first because this std::equal reads as many characters of form as media
  // has. Only media is lowered, so form must stay in lower case.
  return media.size() == form.size() &&
         std::equal(media.begin(), media.end(), form.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
         });
}

} // namespace bridge::detail
