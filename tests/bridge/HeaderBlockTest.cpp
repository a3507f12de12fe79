// The response text of a library becomes HTTP headers and a body: well-formed
// header lines pass, everything that could inject or reframe is dropped.
#include "detail/HeaderBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridge::detail {
namespace {

// One input text and the three parts expected from it. Name becomes part of the test's name, so it
// must be unique within its suite and use only letters, digits and underscores.
struct TSplitCase {
  const char *Name;
  std::u16string Text;
  // The charset ends up as utf-8 whatever the library named, because the body is converted:
  // "text/html; charset=windows-1252; level=1" gives "text/html; level=1; charset=utf-8".
  std::string ContentType;
  // The fields that pass, in the order of the text. Content-Type is not among them, as it has its
  // own member.
  std::vector<THeaderField> Headers;
  // What follows the first empty line, unchanged but for the encoding. A text that starts with a
  // line break has no header lines, so the rest is body; a text without an empty line is body as a
  // whole.
  std::string Body;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside TSplitCase. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const TSplitCase &c, std::ostream *os) {
  *os << c.Name;
}

// Needs no state of its own. Both suites below run through it, so accepted and dropped lines meet
// the same checks.
class SplitResponseTest : public testing::TestWithParam<TSplitCase> {};

TEST_P(SplitResponseTest, GivesHeadersAndBody) {
  const TSplitCase &c = GetParam();
  const TResponseParts parts = SplitResponse(c.Text);
  EXPECT_EQ(parts.ContentType, c.ContentType);
  // Compares the whole list, order included, so a line that should have been dropped fails as an
  // extra element. For "Status: 302 Found" followed by "Location: /x", only Location may remain.
  EXPECT_EQ(parts.Headers, c.Headers);
  EXPECT_EQ(parts.Body, c.Body);
}

// Replaces the running number GoogleTest would append, so a failing case can be told, and
// filtered, by its name.
std::string CaseName(const testing::TestParamInfo<TSplitCase> &info) {
  return info.param.Name;
}

// Expected when the text sets no usable type: no Content-Type line, a malformed one, or no header
// block. It stands above the suites because strings at namespace scope are initialized in the
// order of their definitions.
const std::string kPlain = "text/plain; charset=utf-8";
const std::string kHtml = "text/html; charset=utf-8";

// Lines a library may set.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, SplitResponseTest,
    testing::Values(
        TSplitCase{"fieldhub_shape",
                   u"Content-Type: text/html\r\n\r\n<HTML>\r\n</HTML>",
                   kHtml,
                   {},
                   "<HTML>\r\n</HTML>"},
        TSplitCase{"bare_lf_lines", u"Content-Type: text/html\n\nbody", kHtml, {}, "body"},
        TSplitCase{"charset_replaced",
                   u"content-type: text/html; charset=windows-1252; level=1\r\n\r\nx",
                   "text/html; level=1; charset=utf-8",
                   {},
                   "x"},
        TSplitCase{"other_fields_in_order",
                   u"X-One: 1\r\nContent-Type: text/xml\r\nSet-Cookie: a=b; Path=/\r\n\r\n",
                   "text/xml; charset=utf-8",
                   {{"X-One", "1"}, {"Set-Cookie", "a=b; Path=/"}},
                   ""},
        TSplitCase{"value_trimmed_tab_kept",
                   u"X-A:  \tone\ttwo \t\r\n\r\n",
                   kPlain,
                   {{"X-A", "one\ttwo"}},
                   ""},
        TSplitCase{"empty_value", u"X-Empty:\r\n\r\n", kPlain, {{"X-Empty", ""}}, ""},
        TSplitCase{"no_content_type_is_plain", u"X-A: 1\r\n\r\n<b>", kPlain, {{"X-A", "1"}}, "<b>"},
        TSplitCase{"no_empty_line_all_body",
                   u"Content-Type: text/html\r\n<HTML>",
                   kPlain,
                   {},
                   "Content-Type: text/html\r\n<HTML>"},
        TSplitCase{"empty_text", u"", kPlain, {}, ""},
        TSplitCase{"body_keeps_nul_and_breaks",
                   std::u16string(u"\r\na\0b\r\n\r\n", 9),
                   kPlain,
                   {},
                   std::string("a\0b\r\n\r\n", 7)},
        TSplitCase{"body_utf8",
                   u"Content-Type: text/html\r\n\r\n\u00e9\u20ac\U0001F600",
                   kHtml,
                   {},
                   "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        TSplitCase{"lone_surrogate_replaced",
                   u"\r\na\xD800z\xDC00",
                   kPlain,
                   {},
                   "a\xEF\xBF\xBDz\xEF\xBF\xBD"}),
    CaseName);

// Lines that must never reach the client: each would add a header the library
// did not plainly set, or let it reframe the response.
INSTANTIATE_TEST_SUITE_P(
    InjectionDropped, SplitResponseTest,
    testing::Values(
        TSplitCase{"cr_inside_line", u"X-A: 1\rSet-Cookie: evil=1\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"nul_inside_value", std::u16string(u"X-A: 1\0X\r\n\r\n", 12), kPlain, {}, ""},
        TSplitCase{"non_ascii_value", u"X-A: caf\u00e9\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"space_in_name", u"Set Cookie: a\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"no_colon", u"<script>alert(1)</script>\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"empty_name", u": v\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"folded_continuation",
                   u"X-A: 1\r\n Set-Cookie: evil=1\r\n\r\n",
                   kPlain,
                   {{"X-A", "1"}},
                   ""},
        TSplitCase{"content_length", u"Content-Length: 0\r\n\r\nsmuggled", kPlain, {}, "smuggled"},
        TSplitCase{"transfer_encoding", u"Transfer-Encoding: chunked\r\n\r\n", kPlain, {}, ""},
        TSplitCase{
            "connection", u"Connection: close\r\nKeep-Alive: timeout=1\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"status",
                   u"Status: 302 Found\r\nLocation: /x\r\n\r\n",
                   kPlain,
                   {{"Location", "/x"}},
                   ""},
        TSplitCase{"second_content_type",
                   u"Content-Type: text/plain\r\nContent-Type: "
                   u"text/html\r\n\r\n<b>",
                   kPlain,
                   {},
                   "<b>"},
        TSplitCase{"content_type_not_a_media_type", u"Content-Type: <b>x\r\n\r\n", kPlain, {}, ""},
        TSplitCase{"request_echoed_into_block",
                   u"Content-Type: text/html\r\na=1%0D%0ASet-Cookie:x\r\n\r\n<HTML>",
                   kHtml,
                   {},
                   "<HTML>"}),
    CaseName);

} // namespace
} // namespace bridge::detail
