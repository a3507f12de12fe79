/*
 * Converts between calendar dates and day counts by way of Julian day numbers, and supplies
 * today's date. Date prefers a replaceable clock, kept in one static that SetDateClock swaps,
 * handing back the previous one so a caller can restore it.
 */
#include "DateUtils.h"

#include "SysUtils.h"

#include <QDate>
#include <cmath>

namespace lp {

namespace {
// Day 0 of TDateTime is 30 December 1899; days are counted with the proleptic
// Gregorian calendar, as QDate's Julian day numbers are.
const qint64 kDayZeroJulian = QDate(1899, 12, 30).toJulianDay();
} // namespace

bool IsLeapYear(int Year) {
  return QDate::isLeapYear(Year);
}

int DaysPerMonth(int Year, int Month) {
  if (Month < 1 || Month > 12) return 0;
  return QDate(Year, Month, 1).daysInMonth();
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime &Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysPerMonth(Year, Month))
    return false;
  // 1 January 1900 gives 2. Date is written only on success.
  Date = static_cast<double>(QDate(Year, Month, Day).toJulianDay() - kDayZeroJulian);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime date = 0;
  if (!TryEncodeDate(Year, Month, Day, date))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return date;
}

void DecodeDate(TDateTime Date, int &Year, int &Month, int &Day) {
  // Truncation drops the time of day towards zero: 2.75 is 1 January 1900, -1.25 is 29 December
  // 1899.
  const QDate d = QDate::fromJulianDay(static_cast<qint64>(std::trunc(Date)) + kDayZeroJulian);
  Year = d.year();
  Month = d.month();
  Day = d.day();
}

int DayOfWeek(TDateTime Date) {
  // Day 1 (31 December 1899) was a Sunday.
  const long long day = static_cast<long long>(std::trunc(Date));
  // The remainder of a negative number is negative in C++, hence the added 7. Day 0 gives -1, then
  // 6, then 7: a Saturday, with Sunday as 1.
  return static_cast<int>(((day - 1) % 7 + 7) % 7) + 1;
}

namespace {
TDateClock &DateClock() {
  static TDateClock clock;
  return clock;
}
} // namespace

TDateTime Date() {
  if (const TDateClock &clock = DateClock()) return clock();
  const QDate today = QDate::currentDate();
  return EncodeDate(today.year(), today.month(), today.day());
}

TDateClock SetDateClock(TDateClock Clock) {
  // Passing an empty Clock makes Date use the system date again.
  TDateClock previous = std::move(DateClock());
  DateClock() = std::move(Clock);
  return previous;
}

} // namespace lp
