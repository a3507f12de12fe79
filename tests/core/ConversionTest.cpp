// StrToInt's exact rules (decimal or $ hex, spaces around), and the date functions.
#include "SysUtils.h"

#include <gtest/gtest.h>

using namespace lp;

namespace {

// Checks the conversion of text to integers and the date functions against tables of exact inputs
// and results. Refused input goes through both the Try form, which returns false and must leave
// its output variable alone, and the raising form, which must throw EConvertError. The date tests
// treat a date as a count of days from 30 December 1899, encode it, and decode it again to the
// same year, month and day.
TEST(StrToInt, ValidTexts) {
  const struct {
    const char *text;
    int value;
  } rows[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"   7", 7},                // leading blanks
      {"007", 7},                 // leading zeros
      {"2147483647", 2147483647}, // top of the range
      {"-2147483648", -2147483647 - 1},
      {"$10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"  $7fffffff", 2147483647},
      {"$FFFFFFFF", -1}, // a 32-bit pattern
      {"$80000000", -2147483647 - 1},
      {"$00000001", 1},
  };
  for (const auto &row : rows) {
    int value = 12345;
    EXPECT_TRUE(TryStrToInt(QString::fromLatin1(row.text), value)) << row.text;
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(StrToInt(QString::fromLatin1(row.text)), row.value) << row.text;
  }
}

TEST(StrToInt, InvalidTextsRaiseTheConversionError) {
  // The rules are stricter than those of many parsers: blanks are taken only in front, and a sign
  // only before decimal digits. Nine hex digits are refused because eight already fill 32 bits.
  const char *rows[] = {
      "",            // empty text
      "   ",         // blanks only
      "12 ",         // trailing blank
      "1 2",         // blank inside
      "abc",         // letters
      "12a",         // trailing letter
      "+",           // sign alone
      "-",           // sign alone
      "+-1",         // two signs
      "2147483648",  // above the range
      "-2147483649", // below the range
      "99999999999999999999",
      "$",          // no hex digits
      "$123456789", // nine hex digits
      "-$10",       // no sign with hex
      "$1G",        // not a hex digit
      "0x10",       // only "$" marks hex
      "\t5",        // a tab is not a blank
      "1.5",
  };
  for (const char *text : rows) {
    // A marker value: if it is still there after the call, the failed conversion wrote nothing.
    int value = 12345;
    EXPECT_FALSE(TryStrToInt(QString::fromLatin1(text), value)) << '"' << text << '"';
    EXPECT_EQ(value, 12345) << text;
    try {
      StrToInt(QString::fromLatin1(text));
      // Reached only if no exception came.
      ADD_FAILURE() << '"' << text << "\" converted";
    } catch (const EConvertError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
  }
}

TEST(StrToInt, DefaultVariantAndBackToText) {
  EXPECT_EQ(StrToIntDef("x", -1), -1);
  EXPECT_EQ(StrToIntDef(" 12", -1), 12);
  // The lowest int has no positive counterpart, so a conversion that simply negated the number
  // would overflow here.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(0), "0");
}

TEST(Dates, LeapYearsAndMonthLengths) {
  // 1900 and 2100 are divisible by 100 but not by 400, so they are common years; 1600 and 2000 are
  // divisible by 400 and are leap years.
  const struct {
    int year;
    bool leap;
  } rows[] = {{1900, false}, {2000, true},  {2023, false},
              {2024, true},  {2100, false}, {1600, true}};
  for (const auto &row : rows) {
    EXPECT_EQ(IsLeapYear(row.year), row.leap) << row.year;
    EXPECT_EQ(DaysPerMonth(row.year, 2), row.leap ? 29 : 28) << row.year;
  }
  const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month)
    EXPECT_EQ(DaysPerMonth(2023, month), lengths[month - 1]);
  // A month outside 1..12 gives 0 days and raises nothing.
  EXPECT_EQ(DaysPerMonth(2023, 0), 0);
  EXPECT_EQ(DaysPerMonth(2023, 13), 0);
}

TEST(Dates, EncodeDateAndDayOfWeek) {
  // The weekday follows from the serial modulo 7, with 0 standing for Saturday, 7: serial 61
  // leaves 5, a Thursday. Before day zero the C++ remainder is negative: -693593 leaves -5, which
  // has to be raised by 7 to give 2, a Monday.
  const struct {
    int year, month, day;
    double serial;
    int weekday; // 1 = Sunday .. 7 = Saturday
  } rows[] = {
      {1899, 12, 30, 0, 7}, // day zero, a Saturday
      {1899, 12, 31, 1, 1}, // a Sunday
      {1900, 3, 1, 61, 5},  // 1900 has no 29 February
      {2000, 1, 1, 36526, 7},   {2000, 2, 29, 36585, 3}, {2024, 2, 29, 45351, 5},
      {2026, 12, 17, 46373, 5}, {1, 1, 1, -693593, 2},
  };
  for (const auto &row : rows) {
    const TDateTime date = EncodeDate(row.year, row.month, row.day);
    // Comparing with == is exact, because whole numbers of this size have an exact double form.
    EXPECT_EQ(date, row.serial) << row.year << '-' << row.month << '-' << row.day;
    EXPECT_EQ(DayOfWeek(date), row.weekday) << row.year << '-' << row.month << '-' << row.day;
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    EXPECT_EQ(std::make_tuple(y, m, d), std::make_tuple(row.year, row.month, row.day));
  }
}

TEST(Dates, InvalidDatesRaiseTheConversionError) {
  // Besides days and months out of range, the last two rows mark the limits of the year: 0 and
  // 10000 are both refused.
  const struct {
    int year, month, day;
  } rows[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1},
              {2024, 4, 31}, {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto &row : rows) {
    TDateTime out = -1;
    EXPECT_FALSE(TryEncodeDate(row.year, row.month, row.day, out));
    EXPECT_EQ(out, -1);
    EXPECT_THROW(EncodeDate(row.year, row.month, row.day), EConvertError)
        << row.year << '-' << row.month << '-' << row.day;
  }
}

TEST(Dates, TodayHasNoTimeOfDay) {
  const TDateTime today = Date();
  // The cast cuts off any fraction, so the two sides agree only when no time of day is included.
  EXPECT_EQ(today, static_cast<double>(static_cast<long long>(today)));
  EXPECT_GT(today, EncodeDate(2020, 1, 1));
}

} // namespace
