// The month calendar: a cell grid of the days of one month.
#pragma once

#include "HeaderBegin.h"

#include "Grid.h"
#include "SysUtils.h"

namespace lp {

// Weekday shown in a calendar's first column: 0 Sunday, 1 Monday ... 6 Saturday.
using TDayOfWeek = int;

// The month layout of every calendar: the cell in column ACol (0..6) of week
// row ARow (1..6) shows day ACol + Offset + (ARow - 1) * 7, where Offset is
// MonthOffset of the month shown. Day 1 falls in row 1, in the column of its
// weekday counted from StartOfWeek, except that a month starting on the
// weekday before StartOfWeek puts day 1 in column 6 (offset -5) rather than
// in a column before the first. Precondition: Year 1..9999, Month 1..12.
int MonthOffset(int Year, int Month, TDayOfWeek StartOfWeek);
// The day number of a week-row cell under Offset; below 1 for the cells
// before day 1, beyond the month's length for those after its last day.
constexpr int CellDayNumber(int ACol, int ARow, int Offset) {
  return ACol + Offset + (ARow - 1) * 7;
}

// A month calendar: 7 columns by 7 rows, row 0 a header of abbreviated
// weekday names in the system locale (English when the locale has none),
// rows 1..6 the weeks of the month on show, StartOfWeek in column 0. The
// current cell is always the cell of the current day (Day); only cells that
// show a day number can become current. The cells share the whole client
// area: the spare pixels of each axis go to the first columns and rows.
//
// Dates run from 1 January 1 to 31 December 9999. A date change (writing
// Year, Month, Day or UseCurrentDate, month and year navigation, a click on a
// day, the keys) recomputes the layout, requests a repaint and raises
// OnChange, in that order; a write that leaves the date as it was does none
// of this.
//
// Keys (none while ReadOnly): the arrows move by a day or a week, Page
// Up/Down by a month, Ctrl+Page Up/Down by a year, Home/End to the first or
// last day of the week in the month, Ctrl+Home/End of the month. A day
// changed from the keyboard raises OnClick after OnChange, as a click does.
class TCalendar : public TCustomGrid {
public:
  // Today's month with today current, UseCurrentDate true, StartOfWeek 0,
  // ReadOnly false, Color clWindow.
  explicit TCalendar(TComponent *AOwner);
  ~TCalendar() override;

  // The current date. Writing Year or Month keeps the day number, lowered to
  // the new month's last day where the month is shorter. Writing a date
  // outside the calendar's range (year 1..9999, month 1..12, day 1..
  // DaysThisMonth) throws EConvertError "Invalid argument to date encode" and
  // changes nothing. Writing any of them sets UseCurrentDate false: the date
  // is the user's choice from then on.
  int Year() const { return FYear; }
  void SetYear(int Value);
  int Month() const { return FMonth; }
  void SetMonth(int Value);
  int Day() const { return FDay; }
  void SetDay(int Value);
  TDateTime CalendarDate() const;
  // As writing Year, Month and Day at once. Precondition: a date in range.
  void SetCalendarDate(TDateTime Value);

  // Writing true moves the date to today (the flag then stays true until a
  // date is written); writing false only clears the flag.
  bool UseCurrentDate() const { return FUseCurrentDate; }
  void SetUseCurrentDate(bool Value);

  // Weekday of column 0. Writing a value outside 0..6 throws EConvertError
  // "Invalid start of week: %d"; writing another value recomputes the layout.
  TDayOfWeek StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeek Value);

  // While true the user cannot change the date with the mouse or the keys;
  // properties and navigation still can.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // Days of the month on show (28..31).
  int DaysThisMonth() const;

  // Row 0: the abbreviated name of weekday (StartOfWeek + ACol) mod 7;
  // rows 1..6: the day number shown there in decimal, or the empty text for
  // a cell before day 1 or after the month's last day. Uses the layout that
  // UpdateCalendar last computed.
  String CellText(int ACol, int ARow) const;

  // Month and year navigation: the day number is kept, lowered to the last
  // day of the new month where that is shorter (31 January + 1 month = 28 or
  // 29 February). UseCurrentDate is left as it was. Moving past the
  // calendar's range throws EConvertError and changes nothing.
  void NextMonth();
  void PrevMonth();
  void NextYear();
  void PrevYear();

  // Recomputes where day 1 lies from the date and StartOfWeek, makes the
  // current day's cell current (ReadOnly does not stop it) and requests a
  // repaint.
  void UpdateCalendar();

  // Raised after every date change (see the class comment).
  TNotifyEvent OnChange;

  // A table named by the month on show ("January 2024"): a header cell per
  // weekday, then a cell per day slot named by its day number (blank slots
  // unnamed), the current day selected, each described by CellDescription.
  QAccessibleInterface *CreateAccessible() override;

protected:
  // Only cells with a day number, and only while ReadOnly is false or the
  // calendar itself moves the current cell.
  bool SelectCell(int ACol, int ARow) override;
  // Draws CellText centred in the cell in the canvas font, clipped to the
  // cell, on an opaque background unless the brush is clear.
  void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) override;
  // A click on a day cell makes that day the current day.
  void CurrentCellMoved() override;
  // Left/Right move the current day by one day, Up/Down by one week, into
  // the previous or next month past the month's edges (nothing while
  // ReadOnly).
  void KeyDown(Word &Key, TShiftState Shift) override;
  // Shares the client area among the cells.
  void Resize() override;
  // Raises OnChange.
  virtual void Change();
  // Words for what a cell shows beyond its text, for assistive technology
  // (a colour calendar names its fill); "" by default.
  virtual String CellDescription(int ACol, int ARow) const;

private:
  void ChangeDate(int AYear, int AMonth, int ADay, bool ClearUseCurrentDate);
  void ChangeMonthBy(int Months);
  void FitCells();

  int FYear = 1;
  int FMonth = 1;
  int FDay = 1;
  int FMonthOffset = 0;
  TDayOfWeek FStartOfWeek = 0;
  bool FUseCurrentDate = true;
  bool FReadOnly = false;
  bool FUpdating = false;
  String FDayNames[7];
};

} // namespace lp

#include "HeaderEnd.h"
