// The bridge's fast UTF-8 writer gives exactly the object model's conversion.
#include "detail/Utf8Body.h"

#include <BStr.h>
#include <gtest/gtest.h>

#include <string>

namespace bridge {
namespace {

struct TBodyCase {
  const char *Name;
  std::u16string Text;
  // Expected bytes; an unpaired surrogate in Text becomes EF BF BD, the encoding of U+FFFD.
  std::string Utf8;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const TBodyCase &c, std::ostream *os) {
  *os << c.Name;
}

class AppendUtf8Test : public testing::TestWithParam<TBodyCase> {};

TEST_P(AppendUtf8Test, MatchesTheObjectModel) {
  const TBodyCase &c = GetParam();
  // Starts non-empty so that a writer that clears or overwrites the string fails.
  std::string out = "kept:";
  AppendUtf8(c.Text, out);
  EXPECT_EQ(out, "kept:" + c.Utf8);
  EXPECT_EQ(Utf16ToUtf8(c.Text), c.Utf8);
}

// Names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
std::string BodyName(const testing::TestParamInfo<TBodyCase> &info) {
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(
    All, AppendUtf8Test,
    testing::Values(TBodyCase{"empty", u"", ""}, TBodyCase{"ascii", u"<HTML>\r\n", "<HTML>\r\n"},
                    TBodyCase{"nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                    TBodyCase{"two_bytes", u"\u00e9\u07ff", "\xC3\xA9\xDF\xBF"},
                    TBodyCase{"three_bytes", u"\u0800\u20ac\uffff",
                              "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF"},
                    TBodyCase{"pair", u"\U0001F600\U0010FFFF", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
                    TBodyCase{"lone_high_at_end", u"a\xD83D", "a\xEF\xBF\xBD"},
                    TBodyCase{"lone_high_before_ascii", u"\xD83Dx", "\xEF\xBF\xBDx"},
                    TBodyCase{"lone_low", u"\xDE00x", "\xEF\xBF\xBDx"},
                    TBodyCase{"reversed_pair", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    BodyName);

} // namespace
} // namespace bridge
