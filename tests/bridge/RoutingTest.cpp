// Which action a request line selects; a path names a registry entry or nothing.
#include "detail/Routing.h"

#include <gtest/gtest.h>

#include <string>

namespace bridge::detail {
namespace {

// A method and path, with the four fields of the route they must give.
struct TRouteCase {
  const char *Name;
  const char *Method;
  const char *Path;
  TRouteKind Kind;
  // Empty when the path names no registry entry. A refused method on a well-formed path still
  // carries both names.
  const char *ProgId;
  const char *MethodName;
  // The methods to offer instead, filled just for rkMethodNotAllowed.
  const char *Allow;
};

void PrintTo(const TRouteCase &c, std::ostream *os) {
  *os << c.Method << " " << c.Path;
}

class RouteRequestTest : public testing::TestWithParam<TRouteCase> {};

// Comparing all four fields also proves that a path that was not found leaves no half-parsed name
// behind.
TEST_P(RouteRequestTest, Routes) {
  const TRouteCase &c = GetParam();
  const TRoute route = RouteRequest(c.Method, c.Path);
  EXPECT_EQ(route.Kind, c.Kind);
  EXPECT_EQ(route.ProgId, c.ProgId);
  EXPECT_EQ(route.Method, c.MethodName);
  EXPECT_EQ(route.Allow, c.Allow);
}

constexpr auto kForm = TRouteKind::rkFormPage;
// The two call kinds differ in where the request text comes from: the query for GET and HEAD, the
// body for POST.
constexpr auto kQuery = TRouteKind::rkCallWithQuery;
constexpr auto kBody = TRouteKind::rkCallWithBody;
constexpr auto kNone = TRouteKind::rkNotFound;
constexpr auto kMethod = TRouteKind::rkMethodNotAllowed;

std::string CaseName(const testing::TestParamInfo<TRouteCase> &info) {
  return info.param.Name;
}

// HEAD gives the same route as GET, so the routing does not record that no body is wanted. A
// method name may begin with an underscore and hold digits after that.
INSTANTIATE_TEST_SUITE_P(
    Valid, RouteRequestTest,
    testing::Values(TRouteCase{"form_get", "GET", "/", kForm, "", "", ""},
                    TRouteCase{"form_head", "HEAD", "/", kForm, "", "", ""},
                    TRouteCase{"get_call", "GET", "/fieldhub.routines/DoGet", kQuery,
                               "fieldhub.routines", "DoGet", ""},
                    TRouteCase{"head_call", "HEAD", "/fieldhub.routines/DoGet", kQuery,
                               "fieldhub.routines", "DoGet", ""},
                    TRouteCase{"post_call", "POST", "/fieldhub.routines/DoPost", kBody,
                               "fieldhub.routines", "DoPost", ""},
                    TRouteCase{"underscore_method", "POST", "/a.b/_x1", kBody, "a.b", "_x1", ""}),
    CaseName);

// HTTP methods are case-sensitive, so "get" is refused like PUT, with 'a.b' and 'M' still filled
// in. Paths are matched as they stand: %2F is not decoded into a slash, and the "%" makes the name
// invalid. A single dot inside a class name is fine, as in "a.b", but "a..b" and ".." are not
// found, which keeps a name from climbing out of a directory.
INSTANTIATE_TEST_SUITE_P(
    Refused, RouteRequestTest,
    testing::Values(
        TRouteCase{"form_post", "POST", "/", kMethod, "", "", "GET, HEAD"},
        TRouteCase{"call_put", "PUT", "/a.b/M", kMethod, "a.b", "M", "GET, HEAD, POST"},
        TRouteCase{"lower_case_method", "get", "/a.b/M", kMethod, "a.b", "M", "GET, HEAD, POST"},
        TRouteCase{"empty", "GET", "", kNone, "", "", ""},
        TRouteCase{"one_segment", "GET", "/fieldhub.routines", kNone, "", "", ""},
        TRouteCase{"trailing_slash", "GET", "/fieldhub.routines/DoGet/", kNone, "", "", ""},
        TRouteCase{"three_segments", "GET", "/a/b/c", kNone, "", "", ""},
        TRouteCase{"dot_dot_progid", "GET", "/../DoGet", kNone, "", "", ""},
        TRouteCase{"traversal_in_progid", "GET", "/a..b/DoGet", kNone, "", "", ""},
        TRouteCase{"escaped_slash", "GET", "/a%2F..%2Fb/DoGet", kNone, "", "", ""},
        TRouteCase{"empty_method", "GET", "/a.b/", kNone, "", "", ""},
        TRouteCase{"digit_first_method", "GET", "/a.b/1x", kNone, "", "", ""},
        TRouteCase{"dash_in_method", "GET", "/a.b/Do-Get", kNone, "", "", ""},
        TRouteCase{"no_leading_slash", "GET", "a.b/DoGet", kNone, "", "", ""},
        TRouteCase{"double_slash", "GET", "//a.b/DoGet", kNone, "", "", ""}),
    CaseName);

// A Content-Type header value and whether it declares a URL-encoded form.
struct TTypeCase {
  const char *Name;
  const char *Value;
  bool IsForm;
};

std::string TypeCaseName(const testing::TestParamInfo<TTypeCase> &info) {
  return info.param.Name;
}

class FormContentTypeTest : public testing::TestWithParam<TTypeCase> {};

// The value is added to the message because a failed comparison of two booleans would not show
// which header caused it.
TEST_P(FormContentTypeTest, Recognises) {
  EXPECT_EQ(IsFormContentType(GetParam().Value), GetParam().IsForm) << GetParam().Value;
}

// Case, parameters after the semicolon and spaces around the type do not matter: "
// application/x-www-form-urlencoded ;x=y" still counts as a form. The type itself must match in
// full, so one that stops at "form" and one with an extra "x" at the end are both rejected.
INSTANTIATE_TEST_SUITE_P(
    All, FormContentTypeTest,
    testing::Values(TTypeCase{"plain_form", "application/x-www-form-urlencoded", true},
                    TTypeCase{"any_case", "Application/X-WWW-Form-URLEncoded", true},
                    TTypeCase{"with_charset", "application/x-www-form-urlencoded; charset=UTF-8",
                              true},
                    TTypeCase{"padded", " application/x-www-form-urlencoded ;x=y", true},
                    TTypeCase{"empty", "", false},
                    TTypeCase{"multipart", "multipart/form-data; boundary=x", false},
                    TTypeCase{"text", "text/plain", false},
                    TTypeCase{"prefix_only", "application/x-www-form", false},
                    TTypeCase{"longer", "application/x-www-form-urlencodedx", false}),
    TypeCaseName);

} // namespace
} // namespace bridge::detail
