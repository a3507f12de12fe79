// ColorCalendar: a month calendar in which every day number carries its own
// fill colour and fill pattern.
#pragma once

#include "HeaderBegin.h"

#include "Calendar.h"

#include <array>

namespace lp {

// A TCalendar whose day cells are painted from two per-day tables, keyed by
// day number 1..31 (entry 8 paints whatever day 8 of the month on show is).
//
// The tables survive every date change except the two resetting
// navigations: NextMonth, PrevMonth, writing Year/Month/Day, a click on a day
// and writing UseCurrentDate all keep each day number's colour and style.
// Only construction, NextMonthReset, PrevMonthReset and writing BaseColor or
// BaseBrushStyle refill them.
//
// Repaints are requested (Invalidate), never done inside a call: several
// changes in a row appear together at the next paint.
class TColorCalendar : public TCalendar {
public:
  // The calendar of today (see TCalendar), BaseColor clWhite, BaseBrushStyle
  // bsSolid, every day in the base colour and style. Requests no repaint of
  // its own.
  explicit TColorCalendar(TComponent *AOwner);
  ~TColorCalendar() override;

  // Writing stores the value and gives every day 1..31 that colour; the day
  // styles are kept. Requests a repaint even when the value is unchanged.
  TColor BaseColor() const { return FBaseColor; }
  void SetBaseColor(TColor Value);
  // Writing stores the value and gives every day 1..31 that style; the day
  // colours are kept. Requests a repaint even when the value is unchanged.
  TBrushStyle BaseBrushStyle() const { return FBaseBrushStyle; }
  void SetBaseBrushStyle(TBrushStyle Value);

  // Day's fill colour; requests a repaint. A day outside 1..31 is ignored
  // (nothing is stored, nothing repainted): no month has such a day.
  void SetDayColor(int Day, TColor Color);
  // Day's fill pattern. Requests no repaint: the change shows at the next
  // paint, whatever causes it. A day outside 1..31 is ignored.
  void SetDayBrushStyle(int Day, TBrushStyle Style);
  // The table entries of Day (1..31); outside that range clNone and bsClear.
  TColor DayColors(int Day) const;
  TBrushStyle DayBrushStyles(int Day) const;

  // NextMonth / PrevMonth (date, layout, repaint request, OnChange -- which
  // still sees the old tables), then every day 1..31 back to the base colour
  // and style. The navigation's repaint request covers the reset.
  void NextMonthReset();
  void PrevMonthReset();

  // Words for a day's fill as assistive technology reads them: by default
  // its colour and pattern ("yellow, solid"; "red, diagonal cross-hatch").
  // The handler may put its own words (what the colour means) in
  // Description.
  std::function<void(TObject *Sender, int Day, String &Description)> OnDescribeDay;

protected:
  // The day number shown in the cell, recomputed from Year, Month and
  // StartOfWeek: 0 for the header row, a value below 1 for the blank cells
  // before day 1, 0 for those after the last day.
  int DayOfCell(int ACol, int ARow) const;
  // Canvas brush colour for the cell (Color for a cell without a day, the
  // day's colour otherwise) and font colour clMenuText. ARect is not read.
  void ChooseCellColor(int ACol, int ARow, const TRect &ARect);
  // Canvas brush style for the cell (bsSolid for a cell without a day, the
  // day's style otherwise). ARect is not read.
  void ChooseCellBrushStyle(int ACol, int ARow, const TRect &ARect);
  // The base's text over the grid's fill, then the cell filled with its own
  // colour and style and its text drawn again, centred and not clipped.
  void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) override;
  String CellDescription(int ACol, int ARow) const override;

private:
  void ResetDays();

  TColor FBaseColor = clWhite;
  TBrushStyle FBaseBrushStyle = bsSolid;
  // Entry [day - 1] belongs to day number day.
  std::array<TColor, 31> FDayColors{};
  std::array<TBrushStyle, 31> FDayBrushStyles{};
};

} // namespace lp

#include "HeaderEnd.h"
