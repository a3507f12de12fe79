// The form-data decoder over tables of requests and the pairs they give, its
// 16-bit limits, and the page built from its lists.
#include "ExpectedPage.h"
#include "FieldPage.h"
#include "FormFields.h"
#include "TestText.h"
#include "detail/FieldStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace fieldhub;

namespace {

using TPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Joins the two parallel lists by index into strings of its own. The lists hold views that the
// next decode on this thread may invalidate, while the copies outlive it. Call it on the thread
// that decoded, since each thread has its own lists.
TPairs DecodedPairs() {
  EXPECT_EQ(FieldNames.size(), FieldValues.size());
  TPairs pairs;
  for (size_t k = 0; k < FieldNames.size(); ++k) pairs.emplace_back(FieldNames[k], FieldValues[k]);
  return pairs;
}

// Used only in failure messages; the brackets make empty names and values visible.
std::string ShowPairs(const TPairs &pairs) {
  std::string text;
  for (const auto &[name, value] : pairs) text += "[" + Show(name) + " -> " + Show(value) + "] ";
  return text;
}

struct TDecodeRow {
  const char *Note;
  std::u16string Request;
  TPairs Pairs;
};

// The rows pin down the decoder's quirks. The character after & is taken as it stands, so
// "a=1&&b=2" gives the name "&b". The one after = is too, unless it starts an escape: "q=+x" keeps
// its plus, but "a=%41" gives "A". An escape consumes two characters besides blanks, whatever they
// are: in "a=%&b=c" it takes & and b and yields NUL, the later = disappears, and the value is NUL
// followed by "c".
TEST(ParseFormFields, DecodesEachRowToItsPairs) {
  // Built by count, because a string made from the literal u"\0" would stop at the NUL and be
  // empty.
  const std::u16string nul(1, u'\0');
  const TDecodeRow rows[] = {
      {"empty request: one pair, not zero", u"", {{u"", u""}}},
      {"one pair", u"a=1", {{u"a", u"1"}}},
      {"plus is a space", u"name=John+Smith&age=42", {{u"name", u"John Smith"}, {u"age", u"42"}}},
      {"escapes", u"q=%41%42c", {{u"q", u"ABc"}}},
      {"decoded = and & are plain", u"q=a%20b%3Dc%26d", {{u"q", u"a b=c&d"}}},
      {"first value character raw", u"q=+x", {{u"q", u"+x"}}},
      {"plus inside a value", u"q=x+y", {{u"q", u"x y"}}},
      {"first name character raw", u"a=1&+b=2", {{u"a", u"1"}, {u"+b", u"2"}}},
      {"escape after & not decoded", u"a=1&%41=2", {{u"a", u"1"}, {u"%41", u"2"}}},
      {"escape after = decoded", u"a=%41", {{u"a", u"A"}}},
      {"second = is the first value character", u"a==b", {{u"a", u"=b"}}},
      {"later raw = disappears", u"a=b=c", {{u"a", u"bc"}}},
      {"empty value before &", u"a=&b=2", {{u"a", u""}, {u"b", u"2"}}},
      {"= at the end", u"a=", {{u"a", u""}}},
      {"empty name", u"=v", {{u"", u"v"}}},
      {"no = is all name", u"abc", {{u"abc", u""}}},
      {"leading &", u"&a=b", {{u"", u""}, {u"a", u"b"}}},
      {"trailing & makes an empty pair", u"a=b&", {{u"a", u"b"}, {u"", u""}}},
      {"double &", u"a=1&&b=2", {{u"a", u"1"}, {u"&b", u"2"}}},
      {"= right after &", u"a=1&=2", {{u"a", u"1"}, {u"=2", u""}}},
      {"% at the end is NUL", u"a=b%", {{u"a", u"b" + nul}}},
      {"escape swallows & and b", u"a=%&b=c", {{u"a", nul + u"c"}}},
      {"lower-case hex, Windows-1252", u"x=%e9", {{u"x", u"\u00E9"}}},
      {"%4 at the end", u"x=%4", {{u"x", std::u16string(1, u'\x04')}}},
      {"%G1: NUL, G and 1 consumed", u"x=%G1y", {{u"x", nul + u"y"}}},
      {"blank inside an escape skipped", u"x=% 4z", {{u"x", u"\x04z"}}},
      {"one digit then a non-digit", u"x=%4G", {{u"x", std::u16string(1, u'\x04')}}},
      {"Windows-1252 euro", u"x=%80", {{u"x", u"\u20AC"}}},
      {"Windows-1252 Y diaeresis", u"x=%9F", {{u"x", u"\u0178"}}},
      {"undefined 0x81 keeps its number",
       u"x=%81%8D%8F%90%9D",
       {{u"x", u"\u0081\u008D\u008F\u0090\u009D"}}},
      {"Latin-1 range unchanged", u"x=%A0%FF", {{u"x", u"\u00A0\u00FF"}}},
      {"each escape one character", u"x=%C3%A9", {{u"x", u"\u00C3\u00A9"}}},
      {"escape consumes a following %", u"x=%%41", {{u"x", nul + u"1"}}},
      {"non-ASCII text passes", u"n=\u00E9t\u00E9\U0001F600", {{u"n", u"\u00E9t\u00E9\U0001F600"}}},
  };
  for (const TDecodeRow &row : rows) {
    ParseFormFields(row.Request);
    TPairs got = DecodedPairs();
    EXPECT_EQ(got, row.Pairs) << row.Note << ": request \"" << Show(row.Request) << "\" gave "
                              << ShowPairs(got);
  }
}

// Four pairs followed by an empty request must leave one empty pair: neither zero pairs nor
// remains of the earlier four.
TEST(ParseFormFields, NewDecodeStartsFromOneEmptyPair) {
  ParseFormFields(u"a=1&b=2&c=3&d=4");
  ASSERT_EQ(FieldNames.size(), 4u);
  ParseFormFields(u"");
  EXPECT_EQ(DecodedPairs(), (TPairs{{u"", u""}}));
}

// A thread's lists are its own: a decode on another thread, however large
// (its buffers grow meanwhile), neither changes nor moves them.
TEST(ParseFormFields, EachThreadKeepsItsOwnLists) {
  ParseFormFields(u"mine=1&also=2");
  // Keeps a view into this thread's buffer, so that its address can be compared after the other
  // thread has decoded.
  const std::u16string_view mine = FieldNames.front();
  TPairs seenThere;
  std::thread([&seenThere] {
    // At 20,007 characters this stays within the decoder's limit yet makes the other thread's
    // buffer grow. The short decode after it shows that nothing of the long text remains.
    ParseFormFields(u"theirs=" + std::u16string(20000, u'x'));
    ParseFormFields(u"theirs=3");
    // Copied inside the thread, as its lists cannot be read from outside; the join makes the
    // result ready for the checks below.
    seenThere = DecodedPairs();
  }).join();
  EXPECT_EQ(seenThere, (TPairs{{u"theirs", u"3"}}));
  EXPECT_EQ(DecodedPairs(), (TPairs{{u"mine", u"1"}, {u"also", u"2"}}));
  // Compares addresses, not text: the same characters in a moved buffer would leave older views
  // dangling.
  EXPECT_EQ(FieldNames.front().data(), mine.data()) << "views stay valid until this thread decodes";
  EXPECT_EQ(BuildFieldPage(), ExpectedPage(u"mine: 1 < BR > \r\nalso: 2 < BR > \r\n"));
}

TEST(ParseFormFields, LeavesTheRequestUnchanged) {
  const std::u16string request = u"a=%41&b=+c";
  std::u16string copy = request;
  ParseFormFields(copy);
  EXPECT_EQ(copy, request);
}

struct TLimitRow {
  const char *Note;
  std::u16string Request;
  // False means that the decode must end in EIntOverflow.
  bool Decodes;
};

// What counts is the position the decoder reaches, counted from 1, which must stay below 32,767,
// the largest signed 16-bit number. Length alone does not decide: 32,764 letters and "=b" put = at
// 32,765 and b at 32,766, which passes. With 32,765 letters and "=", also 32,766 characters long,
// = stands at 32,766 and steps over one more position to 32,767, which fails.
TEST(ParseFormFields, SixteenBitLimits) {
  const std::u16string a = u"a";
  auto run = [](size_t n) { return std::u16string(n, u'a'); };
  const TLimitRow rows[] = {
      {"32,766 plain characters", run(32766), true},
      {"32,767 plain characters", run(32767), false},
      {"40,000 plain characters", run(40000), false},
      {"escape ending at 32,766", run(32763) + u"%41", true},
      {"escape carrying the position to 32,767", run(32764) + u"%4", false},
      {"= at 32,765 taking the last character", run(32764) + u"=b", true},
      {"= at 32,766 carrying the position to 32,767", run(32765) + u"=", false},
      {"& at 32,765 taking the last character", run(32764) + u"&b", true},
      {"& at 32,766 carrying the position to 32,767", run(32765) + u"&", false},
      {"many pairs well inside the limit",
       [] {
         std::u16string text;
         while (text.size() < 32760) text += u"k=v&";
         // Each round adds four characters, so the loop ends at exactly 32,760: 8,190 pairs, plus
         // the empty one after the last &.
         return text;
       }(),
       true},
  };
  for (const TLimitRow &row : rows) {
    bool decoded = true;
    try {
      ParseFormFields(row.Request);
    } catch (const EIntOverflow &) {
      // Only the overflow counts as a refusal; another exception type would escape and fail the
      // test.
      decoded = false;
    }
    EXPECT_EQ(decoded, row.Decodes) << row.Note << " (length " << row.Request.size() << ")";
    // Holds after a refused request too: an overflow must not leave one list longer than the
    // other.
    EXPECT_EQ(FieldNames.size(), FieldValues.size()) << row.Note;
  }
  // After the refusals, the longest accepted request must still decode, with its name kept whole.
  ParseFormFields(run(32766));
  EXPECT_EQ(FieldNames.front().size(), 32766u);
}

struct TPageRow {
  const char *Note;
  std::u16string Request;
  // Only the lines that vary with the request; ExpectedPage puts the fixed text around them.
  std::u16string FieldLines;
};

TEST(BuildFieldPage, ListsEveryFieldBetweenTheFixedLines) {
  const TPageRow rows[] = {
      {"two fields", u"name=John+Smith&age=42", u"name: John Smith < BR > \r\nage: 42 < BR > \r\n"},
      {"empty request", u"", u":  < BR > \r\n"},
      {"name without value", u"abc", u"abc:  < BR > \r\n"},
      {"line breaks and NUL stay", u"v=a%0D%0Ab%00",
       u"v: a\r\nb" + std::u16string(1, u'\0') + u" < BR > \r\n"},
  };
  for (const TPageRow &row : rows) {
    // The page builder takes no request: it reads the lists left by the latest decode on this
    // thread, so the decode must come first.
    ParseFormFields(row.Request);
    std::u16string page = BuildFieldPage();
    EXPECT_EQ(page, ExpectedPage(row.FieldLines)) << row.Note << ": " << Show(page);
  }
}

TEST(BuildFieldPage, EndsWithHtmlAndNoLineBreak) {
  ParseFormFields(u"a=1");
  std::u16string page = BuildFieldPage();
  // Stops the test on a page shorter than "</HTML>", where the subtraction below would wrap around
  // and substr would throw.
  ASSERT_GE(page.size(), 7u);
  EXPECT_EQ(page.substr(page.size() - 7), u"</HTML>");
}

TEST(BuildFieldPage, ReflectsOnlyTheLatestDecode) {
  ParseFormFields(u"first=1&second=2");
  ParseFormFields(u"third=3");
  EXPECT_EQ(BuildFieldPage(), ExpectedPage(u"third: 3 < BR > \r\n"));
}

struct TEscapeRow {
  const char *Note;
  std::u16string Request;
  // Without the line's ending, which the search below adds, so that the value is checked up to its
  // last character.
  std::u16string FieldLine;
};

// Decoded names and values are data: they must never become markup.
TEST(BuildFieldPage, EscapesMarkupInNamesAndValues) {
  // Escaping works on the decoded text. "%26amp;" decodes to "&amp;", whose ampersand is then
  // escaped again to give "&amp;amp;". In "x=1&%3Cb%3E" the first escape follows & and stays as
  // typed, while the second decodes to > and becomes "&gt;".
  const TEscapeRow rows[] = {
      {"ampersand", u"a=x%26y", u"a: x&amp;y"},
      {"less and greater", u"a=%3Cscript%3E", u"a: &lt;script&gt;"},
      {"double quote", u"a=%22q%22", u"a: &quot;q&quot;"},
      {"single quote", u"a=it%27s", u"a: it&#39;s"},
      {"in a name", u"%3Cb%3E=1", u"&lt;b&gt;: 1"},
      {"escape after & stays, later one decoded", u"x=1&%3Cb%3E", u"%3Cb&gt;: "},
      {"raw < as first name character", u"x=1&<b>=2", u"&lt;b&gt;: 2"},
      {"all five together", u"v=%26%3C%3E%22%27", u"v: &amp;&lt;&gt;&quot;&#39;"},
      {"existing entity is escaped again", u"v=%26amp;", u"v: &amp;amp;"},
      {"other punctuation unchanged", u"v=%21%23%25%2F%3B%3D", u"v: !#%/;="},
  };
  for (const TEscapeRow &row : rows) {
    ParseFormFields(row.Request);
    std::u16string page = BuildFieldPage();
    // Searches for the line instead of comparing the whole page, because some of the requests
    // carry a second field.
    EXPECT_NE(page.find(row.FieldLine + u" < BR > \r\n"), std::u16string::npos)
        << row.Note << ": " << Show(page);
  }
}

// Fields of every length around the page builder's block of eight
// characters, plain or markup, in buffers of exactly their size (the decoder's
// made afresh, the page's its exact length): the page is what writing each
// character on its own gives, and nothing is read or written past the slack
// the builder may use (AddressSanitizer and the builder's debug checks).
TEST(BuildFieldPage, FieldsOfEveryLengthAroundTheBlockSize) {
  // Up to 34 covers the lengths just below, at and just above one, two, three and four blocks of
  // eight.
  for (size_t length = 0; length <= 34; ++length) {
    // Nothing to escape, everything to escape, and both mixed within a block. The mixed fill
    // repeats, so length 6 gives a<"ba<. None of these characters means anything to the decoder,
    // so the value arrives unchanged.
    for (const char16_t *fill : {u"a", u"<", u"a<\"b"}) {
      std::u16string value;
      for (size_t k = 0; k < length; ++k)
        value += fill[k % std::char_traits<char16_t>::length(fill)];
      const std::u16string request = u"v=" + value;
      // Swapping with an empty temporary gives the buffer's memory back, where clear() would keep
      // the capacity. Left large from an earlier round, the buffer would hide an access past the
      // end of a shorter text.
      std::u16string().swap(detail::FieldStore.Text);
      ParseFormFields(request);
      // Depends on the lists, so it is asked for only after the decode.
      const size_t size = FieldPageLength();
      auto page = std::make_unique<char16_t[]>(size);
      // The returned end must match the announced length exactly: a shorter page would leave part
      // of the array unwritten, a longer one would run past it.
      ASSERT_EQ(WriteFieldPage(page.get(), size), page.get() + size);
      // The view is given its size because the array has no room for a terminating NUL.
      EXPECT_EQ(std::u16string_view(page.get(), size),
                ExpectedPage(u"v: " + EscapedText(value) + u" < BR > \r\n"))
          << "length " << length << ": " << Show(request);
    }
  }
}

} // namespace
