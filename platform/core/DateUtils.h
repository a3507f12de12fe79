// The date functions: TDateTime, encoding and decoding dates, weekdays, leap
// years and month lengths (from QDate), and today's date from a clock tests
// may replace. Implemented in DateUtils.cpp; SysUtils.h includes this header.
#pragma once

#include "HeaderBegin.h"

#include <functional>

namespace lp {

// Days since 30 December 1899 (day 0), fraction = time of day.
using TDateTime = double;

// True when Year (1..9999) is a leap year of the Gregorian calendar:
// divisible by 4 and either not by 100 or by 400.
bool IsLeapYear(int Year);
// Days of Month (1..12) in Year (1..9999): 31, 28/29, 31, 30, ...; 0 for a
// month outside 1..12.
int DaysPerMonth(int Year, int Month);
// The date of Year (1..9999), Month (1..12), Day (1..days of that month);
// throws EConvertError (SysUtils.h) "Invalid argument to date encode"
// otherwise.
TDateTime EncodeDate(int Year, int Month, int Day);
// As EncodeDate, but reports success instead of throwing.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Date);
// Splits a date (its whole part) into year, month, day.
void DecodeDate(TDateTime Date, int &Year, int &Month, int &Day);
// Weekday of a date: 1 = Sunday up to 7 = Saturday.
int DayOfWeek(TDateTime Date);
// Today (local time), without time of day, as the date clock gives it.
TDateTime Date();
// The clock Date() reads: the system's local date unless replaced. Tests set
// a fixed day so that nothing they check changes at midnight. Returns the
// clock it replaces; an empty function restores the system's. Not for use
// while another thread calls Date().
using TDateClock = std::function<TDateTime()>;
TDateClock SetDateClock(TDateClock Clock);

} // namespace lp

#include "HeaderEnd.h"
