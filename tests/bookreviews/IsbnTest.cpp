// ISBN check digits and keys, and the folded form texts are searched in.
#include "Isbn.h"
#include "SearchText.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Tables of ISBN texts go through IsbnCheck and are compared with the expected verdict; the other
// tests compare pairs of IsbnKey results and the UTF-8 bytes that FoldForSearch returns. The three
// ISBN tables share one row type and one checking lambda, so a new case is just a new row. The
// tests share no changing state and can run in any order.
struct TIsbnRow {
  const char *Name;
  const char *Isbn;
  TIsbnCheck Check;
};

const TIsbnRow kValid[] = {
    {"ISBN-10 with hyphens", "0-306-40615-2", icValid},
    {"ISBN-10 ending in X", "0-8044-2957-X", icValid},
    {"ISBN-10 ending in a small x", "0-8044-2957-x", icValid},
    {"ISBN-10 with spaces", "0 306 40615 2", icValid},
    {"ISBN-10 bare", "0306406152", icValid},
    {"ISBN-13 with hyphens", "978-0-306-40615-7", icValid},
    {"ISBN-13 bare", "9783161484100", icValid},
    {"ISBN-13 with a check digit of 0", "978-3-16-148410-0", icValid},
};

// In an ISBN-10 the digits weighted 10 down to 1 must sum to a multiple of 11: 0-306-40615 gives
// 130, so 2 completes it to 132, while 3 gives 133 and X, worth 10, gives 140. An ISBN-13 has
// weights 1 and 3 in turn and needs a multiple of 10; the swapped 0 and 6 turn 100 into 88.
const TIsbnRow kBadCheckDigit[] = {
    {"ISBN-10 last digit off by one", "0-306-40615-3", icBadCheckDigit},
    {"ISBN-10 X where a digit belongs", "0-306-40615-X", icBadCheckDigit},
    {"ISBN-13 last digit off by one", "978-0-306-40615-8", icBadCheckDigit},
    {"ISBN-13 two digits swapped", "978-0-306-46015-7", icBadCheckDigit},
};

const TIsbnRow kNotIsbn[] = {
    {"empty", "", icNotIsbn},
    {"short", "1-2", icNotIsbn},
    {"nine digits", "0-306-40615", icNotIsbn},
    {"fourteen digits", "97803064061570", icNotIsbn},
    {"X inside an ISBN-10", "0-306-4X615-2", icNotIsbn},
    {"X at the end of an ISBN-13", "978-0-306-40615-X", icNotIsbn},
    {"letters", "ISBN 0306406152", icNotIsbn},
};

TEST(Isbn, CheckDigits) {
  const auto check = [](const TIsbnRow &row) {
    EXPECT_EQ(IsbnCheck(QString::fromUtf8(row.Isbn)), row.Check) << row.Name << ": " << row.Isbn;
  };
  std::for_each(std::begin(kValid), std::end(kValid), check);
  std::for_each(std::begin(kBadCheckDigit), std::end(kBadCheckDigit), check);
  std::for_each(std::begin(kNotIsbn), std::end(kNotIsbn), check);
}

TEST(Isbn, KeysMeetForTheSameBook) {
  const struct {
    const char *Name;
    const char *A;
    const char *B;
    bool Same;
  } rows[] = {
      {"hyphens and spaces", "0-306-40615-2", "0 306 406152", true},
      {"ISBN-10 and its ISBN-13", "0-306-40615-2", "978-0-306-40615-7", true},
      {"small and capital X", "0-8044-2957-x", "080442957X", true},
      {"bad check digit stays itself", "0-306-40615-3", "978-0-306-40615-7", false},
      {"other book", "0-306-40615-2", "0-8044-2957-X", false},
      {"texts that are no ISBN compare as written", "A-1", "a1", false},
  };
  // The bad check digit row guards the conversion to ISBN-13: the first nine digits of
  // 0-306-40615-3 alone would lead to 978-0-306-40615-7, the key of a book the text does not
  // correctly name.
  for (const auto &row : rows)
    EXPECT_EQ(IsbnKey(QString::fromUtf8(row.A)) == IsbnKey(QString::fromUtf8(row.B)), row.Same)
        << row.Name << ": " << row.A << " / " << row.B;
  EXPECT_TRUE(IsbnKey("").isEmpty());
  EXPECT_TRUE(IsbnKey(" - ").isEmpty());
}

TEST(SearchText, FoldsCaseAndAccents) {
  // Dropping combining marks after decomposition is not enough for these rows: ø, ł and đ have no
  // decomposition in Unicode, and ß becomes two letters.
  const struct {
    const char *Name;
    const char *Text;
    const char *Folded;
  } rows[] = {
      {"plain ASCII", "The C++ Book", "the c++ book"},
      {"acute accent", "Émile Zola", "emile zola"},
      {"ring and umlaut", "ÅNGSTRÖM", "angstrom"},
      {"sharp s folds to ss", "Straße", "strasse"},
      {"letters with a stroke", "Sørensen, Łódź, Đurić", "sorensen, lodz, duric"},
      {"ligature", "ﬁle", "file"},
      {"Greek: accents go, a final sigma folds", "Ἀριστοτέλης", "αριστοτελησ"},
      {"control characters go", "a\tb\nc", "abc"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(FoldForSearch(QString::fromUtf8(row.Text)), QByteArray(row.Folded)) << row.Name;
}

} // namespace
