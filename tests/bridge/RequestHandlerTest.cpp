// What the bridge answers, with a scripted invoker in place of a library: the
// status, headers and body for each kind of request, and the UTF-8 rules for
// what goes in and comes out.
#include "RequestHandler.h"
#include "AutomationInvoker.h"
#include "Invoker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bridge {
namespace {

// Knows one class "demo.echo" with methods Echo (answers the request back as
// plain text) and Fail (fails with "Arithmetic overflow.").
class TScriptedInvoker final : public TInvoker {
public:
  // The class is checked before the method, so an unknown class is reported as such whatever the
  // method is. The empty result at the end counts as csOk, which Call relies on when it tests the
  // status.
  TCallResult Resolve(std::string_view progId, std::string_view method) override {
    if (progId != "demo.echo") return {TCallStatus::csUnknownProgId, "No class demo."};
    if (method != "Echo" && method != "Fail") return {TCallStatus::csUnknownMethod, "No method."};
    return {};
  }
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &request,
                   std::u16string &response) override {
    // Counted before the names are resolved, so a call for an unknown name would show too. A row
    // that expects 0 calls therefore proves the handler turned the request away without reaching
    // Call.
    ++Calls;
    TCallResult result = Resolve(progId, method);
    if (result.Status != TCallStatus::csOk) return result;
    if (method == "Fail") return {TCallStatus::csFailed, "Arithmetic overflow."};
    // The response is a header block, a blank line and then the body, all in UTF-16. The two
    // headers let a test see what becomes of Content-Type and of a header the handler does not
    // know.
    response = u"Content-Type: text/plain\r\nX-Seen: yes\r\n\r\n" + request;
    return result;
  }
  int Calls = 0;
};

// One request and what must come of it: the fields up to Input go in, the rest is expected.
// Exchange reads the input fields alone, so tests that check the reply themselves may leave
// placeholders such as status 0 in the others.
struct TExchangeCase {
  const char *Name;
  const char *Method;
  const char *Path;
  const char *ContentType;
  // Empty means that no length was declared, as with a chunked body; that differs from a declared
  // length of 0.
  std::optional<std::uint64_t> Length;
  // The query text for a GET, the body for a POST.
  std::string Input;
  unsigned Status;
  // Compared as a prefix, so an empty string accepts whatever body comes.
  std::string BodyStart;
  int Calls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TExchangeCase; otherwise failures print the raw bytes of the struct.
void PrintTo(const TExchangeCase &c, std::ostream *os) {
  *os << c.Method << " " << c.Path;
}

class RequestHandlerTest : public testing::TestWithParam<TExchangeCase> {};

// Admits, then answers what was admitted: the path every front takes.
TReply Exchange(TRequestHandler &handler, const TExchangeCase &c) {
  TReply reply;
  // Admit sees the head of the request without its input. When it refuses, it has filled the reply
  // itself and gives no route, so Answer must not run.
  const std::optional<detail::TRoute> route =
      handler.Admit({c.Method, c.Path, c.ContentType, c.Length}, reply);
  if (route) handler.Answer(*route, c.Input, reply);
  return reply;
}

TEST_P(RequestHandlerTest, Answers) {
  const TExchangeCase &c = GetParam();
  TScriptedInvoker invoker;
  // The limit of 16 bytes is what the boundary rows are built around: a body of 16 passes and a
  // declared length of 17 gets 413.
  TRequestHandler handler(invoker, 16);
  const TReply reply = Exchange(handler, c);
  EXPECT_EQ(reply.Status, c.Status);
  // A body shorter than the expected start gives a shorter substring, so the comparison fails
  // instead of throwing.
  EXPECT_EQ(reply.Body.substr(0, c.BodyStart.size()), c.BodyStart);
  EXPECT_EQ(invoker.Calls, c.Calls);
  if (c.Status != 200) {
    EXPECT_EQ(reply.ContentType, "text/plain; charset=utf-8");
  }
}

// The name becomes part of the test's name, so it must be unique within the suite and hold just
// letters, digits and underscores.
std::string ExchangeName(const testing::TestParamInfo<TExchangeCase> &info) {
  return info.param.Name;
}

constexpr const char *kForm = "application/x-www-form-urlencoded";

// The declared_over_limit row has an empty Input, so its 413 can come from the declared 17 bytes
// alone. The unknown names expect 0 calls, while failed_call expects 1, since there the library
// ran and then failed.
INSTANTIATE_TEST_SUITE_P(
    All, RequestHandlerTest,
    testing::Values(
        TExchangeCase{"form_page", "GET", "/", "", {}, "", 200, "<!DOCTYPE html>", 0},
        TExchangeCase{"get_call", "GET", "/demo.echo/Echo", "", {}, "a=1", 200, "a=1", 1},
        TExchangeCase{"post_call", "POST", "/demo.echo/Echo", kForm, 3, "a=1", 200, "a=1", 1},
        TExchangeCase{"chunked_post", "POST", "/demo.echo/Echo", kForm, {}, "b", 200, "b", 1},
        TExchangeCase{"body_at_limit", "POST", "/demo.echo/Echo", kForm, 16, "0123456789abcdef",
                      200, "0123456789abcdef", 1},
        TExchangeCase{"unknown_path", "GET", "/x", "", {}, "", 404, "Not found.", 0},
        TExchangeCase{"unknown_progid", "GET", "/demo.none/Echo", "", {}, "", 404, "No class", 0},
        TExchangeCase{"unknown_method", "POST", "/demo.echo/Nope", kForm, 0, "", 404, "No method",
                      0},
        TExchangeCase{"put", "PUT", "/demo.echo/Echo", kForm, 0, "", 405, "Method not allowed.", 0},
        TExchangeCase{"text_body", "POST", "/demo.echo/Echo", "text/plain", 1, "a", 415,
                      "The request body must be", 0},
        TExchangeCase{"no_content_type", "POST", "/demo.echo/Echo", "", 1, "a", 415,
                      "The request body must be", 0},
        TExchangeCase{"declared_over_limit", "POST", "/demo.echo/Echo", kForm, 17, "", 413,
                      "The request body is larger than 16 bytes.", 0},
        TExchangeCase{
            "failed_call", "GET", "/demo.echo/Fail", "", {}, "a", 500, "The call failed.\n", 1}),
    ExchangeName);

// The invoker sends two headers. Content-Type moves to its own field and gains the charset, which
// leaves X-Seen as the single entry in Headers.
TEST(RequestHandler, PassesTheLibrarysHeadersAndDeclaresUtf8) {
  TScriptedInvoker invoker;
  TRequestHandler handler(invoker, 1024);
  const TReply reply =
      Exchange(handler, {"", "POST", "/demo.echo/Echo", kForm, 1, "x", 200, "", 1});
  EXPECT_EQ(reply.ContentType, "text/plain; charset=utf-8");
  // An assertion that ends the test, since the next line reads the first element.
  ASSERT_EQ(reply.Headers.size(), 1u);
  EXPECT_EQ(reply.Headers[0], detail::THeaderField("X-Seen", "yes"));
}

TEST(RequestHandler, RefusalsOfMethodCarryAllow) {
  TScriptedInvoker invoker;
  TRequestHandler handler(invoker, 1024);
  const TReply reply = Exchange(handler, {"", "DELETE", "/", "", {}, "", 405, "", 0});
  // Searched for rather than indexed, so the test does not depend on the order or number of
  // headers. POST is missing from the value because the form page at "/" is just read.
  EXPECT_NE(std::find(reply.Headers.begin(), reply.Headers.end(),
                      detail::THeaderField("Allow", "GET, HEAD")),
            reply.Headers.end());
}

TEST(RequestHandler, ExposesOnlyTheListedClasses) {
  TScriptedInvoker invoker;
  TRequestHandler handler(invoker, 1024);
  handler.Expose({"demo.other"});
  TReply reply = Exchange(handler, {"", "GET", "/demo.echo/Echo", "", {}, "a", 0, "", 0});
  EXPECT_EQ(reply.Status, 404u);
  // The invoker's own text would be "No class demo.", so this body shows that the handler refused
  // on its list before using the invoker's answer.
  EXPECT_EQ(reply.Body, "No class is registered as demo.echo.\n");
  EXPECT_EQ(invoker.Calls, 0);
  // The list can change between requests: the same request now succeeds on the same handler.
  handler.Expose({"demo.other", "demo.echo"});
  reply = Exchange(handler, {"", "GET", "/demo.echo/Echo", "", {}, "a", 0, "", 0});
  EXPECT_EQ(reply.Status, 200u);
}

struct TBrokenRecordRow {
  const char *Note;
  std::string ClassRecord; // the clsid record of "broken.thing"
};

// Records that name files: a client is told only that the call failed; the
// operator's log gets the detail.
TEST(RequestHandler, BrokenRegistryRecordsDoNotShowTheirPathsToClients) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's directories.
  const fs::path dir = fs::temp_directory_path() / ("bridge-registry-" + std::to_string(getpid()));
  const std::string clsid = "{11111111-2222-3333-4444-555555555555}";
  fs::create_directories(dir / "progid");
  fs::create_directories(dir / "clsid");
  // The temporary stream closes at the end of the statement, so the record is on disk before an
  // invoker looks for it.
  std::ofstream(dir / "progid" / "broken.thing") << "clsid=" << clsid << "\n";
  setenv("AUTOMATION_REGISTRY", dir.c_str(), 1);
  const TBrokenRecordRow rows[] = {
      {"malformed class record", "progid=broken.thing\nlibrary=relative/lib.so\n"},
      {"library that is not there",
       "progid=broken.thing\nclass=x\nlibrary=" + (dir / "missing" / "libx.so").string() +
           "\ntypelib=" + clsid + "\nversion=1.0\n"},
  };
  for (const TBrokenRecordRow &row : rows) {
    // Opening the file again truncates it, so the second row's record replaces the first.
    std::ofstream(dir / "clsid" / clsid) << row.ClassRecord;
    // A new invoker for each row, so nothing learned from the previous record can affect this one.
    TAutomationInvoker invoker;
    std::vector<std::string> log;
    TRequestHandler handler(invoker, 1024,
                            [&log](std::string_view line) { log.emplace_back(line); });
    const TReply reply =
        Exchange(handler, {"", "GET", "/broken.thing/DoGet", "", {}, "a=1", 0, "", 0});
    EXPECT_EQ(reply.Status, 500u) << row.Note;
    EXPECT_EQ(reply.Body, "The call failed.\n") << row.Note;
    ASSERT_EQ(log.size(), 1u) << row.Note;
    // The log must name the directory, while the exact match on the body above proves the client
    // did not get it.
    EXPECT_NE(log[0].find(dir.string()), std::string::npos) << row.Note << ": " << log[0];
  }
  unsetenv("AUTOMATION_REGISTRY");
  fs::remove_all(dir);
}

// A browser percent-encodes the form's fields in this charset, so "é" is sent as %E9. Those are
// three ASCII characters and pass the UTF-8 check, whereas the raw byte E9 is refused.
TEST(RequestHandler, TheFormPostsToDoPostInWindows1252) {
  const std::string_view page = FormPage();
  EXPECT_NE(page.find(R"(method="post" action="/fieldhub.routines/DoPost")"), page.npos);
  EXPECT_NE(page.find(R"(accept-charset="windows-1252")"), page.npos);
}

// The request travels as UTF-8 into the call and back out byte for byte;
// anything that is not UTF-8 is refused before a library sees it.
struct TUtf8Case {
  const char *Name;
  // A std::string rather than a C string, so that a NUL byte can be part of the case.
  std::string Bytes;
};

class ValidUtf8Test : public testing::TestWithParam<TUtf8Case> {};
class InvalidUtf8Test : public testing::TestWithParam<TUtf8Case> {};

// The bytes become UTF-16 for the call and UTF-8 again for the reply. F0 9F 98 80 (U+1F600)
// travels as the surrogate pair D83D DE00, which must be joined again on the way out.
TEST_P(ValidUtf8Test, ComesBackByteForByte) {
  TScriptedInvoker invoker;
  TRequestHandler handler(invoker, 1024);
  const std::string &bytes = GetParam().Bytes;
  const TReply reply =
      Exchange(handler, {"", "POST", "/demo.echo/Echo", kForm, bytes.size(), bytes, 200, "", 1});
  EXPECT_EQ(reply.Status, 200u);
  EXPECT_EQ(reply.Body, bytes);
}

// Sent as the query of a GET, so the check is shown to cover queries and not just bodies.
TEST_P(InvalidUtf8Test, IsRefusedWith400) {
  TScriptedInvoker invoker;
  TRequestHandler handler(invoker, 1024);
  const std::string &bytes = GetParam().Bytes;
  const TReply reply = Exchange(handler, {"", "GET", "/demo.echo/Echo", "", {}, bytes, 0, "", 0});
  EXPECT_EQ(reply.Status, 400u);
  EXPECT_EQ(reply.Body, "The request is not valid UTF-8.\n");
  EXPECT_EQ(invoker.Calls, 0);
}

std::string Utf8Name(const testing::TestParamInfo<TUtf8Case> &info) {
  return info.param.Name;
}

// These sit at the edges of what is allowed: F4 8F BF BF is U+10FFFF, ED 9F BF is U+D7FF and EE 80
// 80 is U+E000. The NUL case passes its length of 3, or the string would end after "a".
INSTANTIATE_TEST_SUITE_P(Utf8, ValidUtf8Test,
                         testing::Values(TUtf8Case{"empty", ""}, TUtf8Case{"ascii", "a=1&b=x+y%41"},
                                         TUtf8Case{"nul_byte", std::string("a\0b", 3)},
                                         TUtf8Case{"two_bytes", "\xC3\xA9"},
                                         TUtf8Case{"three_bytes", "\xE2\x82\xAC"},
                                         TUtf8Case{"four_bytes", "\xF0\x9F\x98\x80"},
                                         TUtf8Case{"highest", "\xF4\x8F\xBF\xBF"},
                                         TUtf8Case{"below_surrogates", "\xED\x9F\xBF"},
                                         TUtf8Case{"above_surrogates", "\xEE\x80\x80"}),
                         Utf8Name);

// One step past those edges: ED A0 80 would be U+D800 and F4 90 80 80 would be U+110000. C0 AF
// spells "/" (2F) in two bytes where one is enough. The truncated cases stop a three-byte sequence
// after two, once at the end of the input and once before a "z".
INSTANTIATE_TEST_SUITE_P(Utf8, InvalidUtf8Test,
                         testing::Values(TUtf8Case{"stray_continuation", "a\x80"},
                                         TUtf8Case{"overlong_slash", "\xC0\xAF"},
                                         TUtf8Case{"overlong_three", "\xE0\x80\xAF"},
                                         TUtf8Case{"overlong_four", "\xF0\x80\x80\xAF"},
                                         TUtf8Case{"surrogate", "\xED\xA0\x80"},
                                         TUtf8Case{"past_10ffff", "\xF4\x90\x80\x80"},
                                         TUtf8Case{"five_byte_lead", "\xF8\x88\x80\x80\x80"},
                                         TUtf8Case{"byte_ff", "\xFF"},
                                         TUtf8Case{"truncated_at_end", "ab\xE2\x82"},
                                         TUtf8Case{"truncated_midway", "\xE2\x82z"},
                                         TUtf8Case{"latin1_e_acute", "caf\xE9"}),
                         Utf8Name);

} // namespace
} // namespace bridge
