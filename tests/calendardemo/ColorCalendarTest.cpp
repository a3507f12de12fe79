// TColorCalendar: which day each cell shows, what each cell looks like on
// screen, and which changes keep or reset the day tables.
#include "ContrastSupport.h"
#include "GuiTestSupport.h"
#include "ProbeCalendar.h"

#include <QApplication>
#include <QLocale>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------
// Day layout: DayOfCell and CellText agree on every cell of the month.

struct TLayoutCase {
  const char *Name;
  int Year, Month, StartOfWeek;
  int FirstCol;               // day 1 is in row 1, this column
  int Days, LastCol, LastRow; // the last day and its cell
};

const TLayoutCase LayoutCases[] = {
    {"day 1 on the start weekday (Sunday)", 2024, 9, 0, 0, 30, 1, 5},
    {"day 1 on the weekday before the start", 2024, 6, 0, 6, 30, 0, 6},
    {"31 days from column 6 reach row 6", 2025, 3, 0, 6, 31, 1, 6},
    {"Monday first, day 1 a Monday", 2024, 1, 1, 0, 31, 2, 5},
    {"Monday first, day 1 a Sunday", 2024, 9, 1, 6, 30, 0, 6},
    {"Saturday first, day 1 a Saturday", 2024, 6, 6, 0, 30, 1, 5},
    {"February 2000 is a leap month", 2000, 2, 0, 2, 29, 2, 5},
    {"February 2024 is a leap month", 2024, 2, 0, 4, 29, 4, 5},
    {"February 1900 is not", 1900, 2, 0, 4, 28, 3, 5},
    {"February 2023 is not", 2023, 2, 0, 3, 28, 2, 5},
    {"28 days from Sunday fill four rows", 2015, 2, 0, 0, 28, 6, 4},
};

String ExpectedDayName(int WeekDay) { // 0 = Sunday
  const QLocale locale = QLocale::system();
  if (locale.language() == QLocale::C || locale.language() == QLocale::English) {
    static const char *const Names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return QString::fromLatin1(Names[WeekDay]);
  }
  return locale.dayName(WeekDay == 0 ? 7 : WeekDay, QLocale::ShortFormat);
}

TEST(ColorCalendarLayout, DayOfCellAndCellTextOverMonths) {
  for (const TLayoutCase &c : LayoutCases) {
    SCOPED_TRACE(c.Name);
    TProbeCalendar calendar(nullptr);
    calendar.SetStartOfWeek(c.StartOfWeek);
    calendar.SetCalendarDate(EncodeDate(c.Year, c.Month, 1));
    EXPECT_EQ(calendar.DaysThisMonth(), c.Days);
    EXPECT_EQ(calendar.DayOfCell(c.FirstCol, 1), 1);
    EXPECT_EQ(calendar.DayOfCell(c.LastCol, c.LastRow), c.Days);

    std::vector<int> seen(static_cast<std::size_t>(c.Days) + 1, 0);
    for (int col = 0; col < 7; ++col) {
      EXPECT_EQ(calendar.DayOfCell(col, 0), 0) << "header column " << col;
      EXPECT_EQ(calendar.CellText(col, 0), ExpectedDayName((c.StartOfWeek + col) % 7))
          << "header column " << col;
      for (int row = 1; row < 7; ++row) {
        const int day = calendar.DayOfCell(col, row);
        const String text = calendar.CellText(col, row);
        if (day < 1) {
          EXPECT_TRUE(text.isEmpty()) << "cell " << col << "," << row;
        } else {
          EXPECT_EQ(text, QString::number(day)) << "cell " << col << "," << row;
          ++seen[static_cast<std::size_t>(day)];
        }
      }
    }
    for (int day = 1; day <= c.Days; ++day)
      EXPECT_EQ(seen[static_cast<std::size_t>(day)], 1) << day;
    // Cells before day 1 count down from 0; the row-0 answer is 0 as well.
    if (c.FirstCol > 0) {
      EXPECT_EQ(calendar.DayOfCell(c.FirstCol - 1, 1), 0);
    }
    if (c.LastCol < 6) {
      EXPECT_EQ(calendar.DayOfCell(c.LastCol + 1, c.LastRow), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Painting: pixels of the rendered control.
//
// September 2024 with Sunday first: day 1 is cell 0,1, so day d is cell
// (d - 1) % 7, (d - 1) / 7 + 1. The calendar is yellow on blue as in the demo.

TRect DayRect(TProbeCalendar *Calendar, int Day) {
  return Calendar->CellRect((Day - 1) % 7, (Day - 1) / 7 + 1);
}

struct TPaintCase {
  const char *Name;
  TBrushStyle Style;
  TColor DayColor;
  bool Selected;
  // The colours the strip must hold exactly; clNone marks "the highlight".
  std::vector<TColor> Strip;
  // What the number stands on: the day's fill, or what shows through it.
  TColor Back;
};

TEST(ColorCalendarPaint, DayCellsByStyleAndSelection) {
  const TPaintCase cases[] = {
      {"solid day", bsSolid, clYellow, false, {clYellow}, clYellow},
      {"solid selected day hides the highlight", bsSolid, clLime, true, {clLime}, clLime},
      {"clear day shows the grid colour", bsClear, clRed, false, {clBlue}, clBlue},
      {"clear selected day shows the highlight", bsClear, clRed, true, {clHighlight}, clHighlight},
      {"hatched day over the grid colour", bsDiagCross, clRed, false, {clRed, clBlue}, clBlue},
      {"hatched selected day over the highlight",
       bsHorizontal,
       clRed,
       true,
       {clRed, clHighlight},
       clHighlight},
      {"vertical hatching", bsVertical, clRed, false, {clRed, clBlue}, clBlue},
  };
  for (const TPaintCase &c : cases) {
    SCOPED_TRACE(c.Name);
    THostedCalendar host(425, 199, 2024, 9, c.Selected ? 10 : 17);
    TProbeCalendar *calendar = host.Calendar;
    calendar->SetColor(clBlue);
    calendar->SetBaseColor(clYellow);
    calendar->SetDayColor(10, c.DayColor);
    calendar->SetDayBrushStyle(10, c.Style);
    const QImage image = calendar->grab().toImage();
    std::set<QRgb> want;
    for (TColor colour : c.Strip) want.insert(Rgb(colour));
    const TRect cell = DayRect(calendar, 10);
    EXPECT_EQ(StripColours(image, cell), want)
        << "got " << Describe(StripColours(image, cell)) << " want " << Describe(want);
    // The number is drawn on top, whatever the style, in the menu text
    // colour where that reads on what it stands on (black on the grid's blue
    // would not: it turns white there).
    EXPECT_GE(TextContrast(image, AsQRect(cell), ColorToQColor(c.Back)), 4.5);
    if (PixelContrast(ColorToQColor(clMenuText), ColorToQColor(c.Back)) >= 4.5) {
      EXPECT_TRUE(HasTextColour(image, cell));
    }
  }
}

TEST(ColorCalendarPaint, HeaderAndBlankCellsInColorWhateverTheTables) {
  // June 2024, Sunday first: day 1 in column 6, so columns 0..5 of row 1 are
  // blank; day 30 is cell 0,6 and the rest of row 6 is blank.
  THostedCalendar host(425, 199, 2024, 6, 15);
  TProbeCalendar *calendar = host.Calendar;
  calendar->SetColor(clBlue);
  calendar->SetBaseColor(clYellow);
  calendar->SetBaseBrushStyle(bsCross);
  const QImage image = calendar->grab().toImage();
  const std::set<QRgb> blue{Rgb(clBlue)};
  for (int col = 0; col < 7; ++col) {
    EXPECT_EQ(StripColours(image, calendar->CellRect(col, 0)), blue) << "header " << col;
    if (col < 6) {
      EXPECT_EQ(StripColours(image, calendar->CellRect(col, 1)), blue) << "row 1, " << col;
    }
    if (col > 0) {
      EXPECT_EQ(StripColours(image, calendar->CellRect(col, 6)), blue) << "row 6, " << col;
    }
  }
  // The header's raised edges are drawn after the cell, on top of the blue.
  const TRect header = calendar->CellRect(3, 0);
  EXPECT_EQ(image.pixel(header.Left, header.Top + 5) | 0xFF000000u, Rgb(clBtnHighlight));
  EXPECT_EQ(image.pixel(header.Right - 1, header.Top + 5) | 0xFF000000u, Rgb(clBtnShadow));
  // The day names read on the blue (black would not: they are white).
  EXPECT_GE(TextContrast(image, AsQRect(header).adjusted(2, 2, -2, -2), ColorToQColor(clBlue)),
            4.5);
}

TEST(ColorCalendarPaint, FocusRectangleMarksTheSelectedSolidDay) {
  THostedCalendar host(425, 199, 2024, 9, 17);
  TProbeCalendar *calendar = host.Calendar;
  calendar->SetBaseColor(clYellow);
  calendar->SetFocus();
  Settle();
  ASSERT_TRUE(calendar->Focused());
  const QImage image = calendar->grab().toImage();
  const TRect cell = DayRect(calendar, 17);
  // Inside: only the day's colour. On the edge: the dotted inverted frame.
  EXPECT_EQ(StripColours(image, cell), std::set<QRgb>{Rgb(clYellow)});
  const std::set<QRgb> edge =
      AreaColours(image, Rect(cell.Left, cell.Top, cell.Right, cell.Top + 1));
  EXPECT_TRUE(edge.count(Rgb(clYellow)) && edge.size() > 1) << Describe(edge);
  const TRect other = DayRect(calendar, 18);
  EXPECT_EQ(AreaColours(image, Rect(other.Left, other.Top, other.Right, other.Top + 1)),
            std::set<QRgb>{Rgb(clYellow)});
}

TEST(ColorCalendarPaint, TextWiderThanItsCellIsNotClipped) {
  // 8-pixel cells: "28" is wider than its cell, so it starts left of it and
  // reaches over the grid line into the previous cell, which is painted
  // before it. The base grid would clip it to the cell.
  THostedCalendar host(7 * 8 + 6, 7 * 30 + 6, 2024, 9, 1);
  TProbeCalendar *calendar = host.Calendar;
  calendar->SetBaseColor(clYellow);
  ASSERT_EQ(calendar->CellRect(6, 4).Width(), 8);
  const QImage image = calendar->grab().toImage();
  const TRect cell = DayRect(calendar, 28); // cell 6,4
  // The grid line left of the cell is painted first; the text and its opaque
  // background cover part of it.
  const int lineX = cell.Left - 1;
  const int textTop = cell.Top + (cell.Height() - calendar->Canvas()->TextHeight("28")) / 2;
  const std::set<QRgb> line = AreaColours(image, Rect(lineX, textTop, lineX + 1, textTop + 8));
  EXPECT_NE(line, std::set<QRgb>{Rgb(clSilver)}) << "the text stopped at the cell's edge";
}

TEST(ColorCalendarPaint, WithoutDefaultDrawingOnlyTheCellsOwnPainting) {
  THostedCalendar host(425, 199, 2024, 9, 17);
  TProbeCalendar *calendar = host.Calendar;
  calendar->SetColor(clBlue);
  calendar->SetBaseColor(clYellow);
  calendar->SetDefaultDrawing(false);
  calendar->SetFocus();
  Settle();
  const QImage image = calendar->grab().toImage();
  // A solid day still shows its colour and number; the selected one too.
  for (int day : {3, 17}) {
    const TRect cell = DayRect(calendar, day);
    EXPECT_EQ(StripColours(image, cell), std::set<QRgb>{Rgb(clYellow)}) << "day " << day;
    EXPECT_TRUE(HasTextColour(image, cell)) << "day " << day;
    // No focus rectangle on the selected day's edge.
    EXPECT_EQ(AreaColours(image, Rect(cell.Left, cell.Top, cell.Right, cell.Top + 1)),
              std::set<QRgb>{Rgb(clYellow)})
        << "day " << day;
  }
  // The header has no raised edges: its first pixel is the cell's own blue.
  const TRect header = calendar->CellRect(3, 0);
  EXPECT_EQ(image.pixel(header.Left, header.Top + 5) | 0xFF000000u, Rgb(clBlue));
}

// ---------------------------------------------------------------------------
// The day tables: what refills them, what keeps them.

TEST(ColorCalendarTables, ConstructionFillsWhiteSolid) {
  TProbeCalendar calendar(nullptr);
  EXPECT_EQ(calendar.BaseColor(), clWhite);
  EXPECT_EQ(calendar.BaseBrushStyle(), bsSolid);
  EXPECT_TRUE(calendar.DefaultDrawing());
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(calendar.DayColors(day), clWhite) << day;
    EXPECT_EQ(calendar.DayBrushStyles(day), bsSolid) << day;
  }
}

TEST(ColorCalendarTables, BaseColorRefillsColoursOnlyAndBaseStyleStylesOnly) {
  TProbeCalendar calendar(nullptr);
  calendar.SetDayColor(3, clRed);
  calendar.SetDayBrushStyle(3, bsCross);
  calendar.SetBaseColor(clAqua);
  EXPECT_EQ(calendar.DayColors(3), clAqua);
  EXPECT_EQ(calendar.DayBrushStyles(3), bsCross);

  calendar.SetDayColor(5, clLime);
  calendar.SetBaseBrushStyle(bsVertical);
  EXPECT_EQ(calendar.DayColors(5), clLime);
  EXPECT_EQ(calendar.DayBrushStyles(3), bsVertical);
  EXPECT_EQ(calendar.DayBrushStyles(31), bsVertical);
  EXPECT_EQ(calendar.DayColors(31), clAqua);
}

TEST(ColorCalendarTables, DaysOutsideOneToThirtyOneAreIgnored) {
  THostedCalendar host(425, 199, 2024, 9, 17);
  TProbeCalendar *calendar = host.Calendar;
  TPaintCounter paints(calendar);
  for (int day : {0, -1, 32, 1000}) {
    calendar->SetDayColor(day, clRed);
    calendar->SetDayBrushStyle(day, bsCross);
  }
  Settle();
  EXPECT_EQ(paints.Count, 0);
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(calendar->DayColors(day), clWhite) << day;
    EXPECT_EQ(calendar->DayBrushStyles(day), bsSolid) << day;
  }
}

struct TDateChangeCase {
  const char *Name;
  void (*Change)(TProbeCalendar &);
  bool Resets;
};

TEST(ColorCalendarTables, OnlyTheResettingNavigationsResetTheDays) {
  const TDateChangeCase cases[] = {
      {"NextMonthReset", [](TProbeCalendar &c) { c.NextMonthReset(); }, true},
      {"PrevMonthReset", [](TProbeCalendar &c) { c.PrevMonthReset(); }, true},
      {"NextMonth", [](TProbeCalendar &c) { c.NextMonth(); }, false},
      {"PrevMonth", [](TProbeCalendar &c) { c.PrevMonth(); }, false},
      {"NextYear", [](TProbeCalendar &c) { c.NextYear(); }, false},
      {"writing Year", [](TProbeCalendar &c) { c.SetYear(2030); }, false},
      {"writing Month", [](TProbeCalendar &c) { c.SetMonth(2); }, false},
      {"writing Day", [](TProbeCalendar &c) { c.SetDay(3); }, false},
      {"writing UseCurrentDate", [](TProbeCalendar &c) { c.SetUseCurrentDate(true); }, false},
  };
  TFixedDate today(2024, 7, 8); // another month than the one written below
  for (const TDateChangeCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TProbeCalendar calendar(nullptr);
    calendar.SetCalendarDate(EncodeDate(2024, 5, 20));
    calendar.SetBaseColor(clYellow);
    calendar.SetBaseBrushStyle(bsHorizontal);
    calendar.SetDayColor(8, clRed);
    calendar.SetDayBrushStyle(8, bsDiagCross);
    c.Change(calendar);
    EXPECT_EQ(calendar.DayColors(8), c.Resets ? clYellow : clRed);
    EXPECT_EQ(calendar.DayBrushStyles(8), c.Resets ? bsHorizontal : bsDiagCross);
  }
}

struct TMonthEndCase {
  const char *Name;
  int Year, Month, Day;
  bool Forward;
  int WantYear, WantMonth, WantDay;
};

TEST(ColorCalendarTables, ResettingNavigationLowersTheDayToTheMonthEnd) {
  const TMonthEndCase cases[] = {
      {"31 January 2024 forward", 2024, 1, 31, true, 2024, 2, 29},
      {"31 January 2023 forward", 2023, 1, 31, true, 2023, 2, 28},
      {"31 March 2024 back", 2024, 3, 31, false, 2024, 2, 29},
      {"31 March 1900 back", 1900, 3, 31, false, 1900, 2, 28},
      {"31 October forward", 2024, 10, 31, true, 2024, 11, 30},
      {"15 December forward crosses the year", 2024, 12, 15, true, 2025, 1, 15},
      {"31 January back crosses the year", 2024, 1, 31, false, 2023, 12, 31},
  };
  for (const TMonthEndCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TProbeCalendar calendar(nullptr);
    calendar.SetCalendarDate(EncodeDate(c.Year, c.Month, c.Day));
    if (c.Forward)
      calendar.NextMonthReset();
    else
      calendar.PrevMonthReset();
    EXPECT_EQ(calendar.Year(), c.WantYear);
    EXPECT_EQ(calendar.Month(), c.WantMonth);
    EXPECT_EQ(calendar.Day(), c.WantDay);
    EXPECT_EQ(calendar.CellText(calendar.Col(), calendar.Row()), QString::number(c.WantDay));
  }
}

TEST(ColorCalendarTables, OnChangeSeesTheOldTablesDuringAReset) {
  TProbeCalendar calendar(nullptr);
  calendar.SetCalendarDate(EncodeDate(2024, 5, 20));
  calendar.SetBaseColor(clYellow);
  calendar.SetDayColor(8, clRed);
  std::vector<TColor> seen;
  calendar.OnChange = [&](TObject *Sender) {
    EXPECT_EQ(Sender, &calendar);
    seen.push_back(calendar.DayColors(8));
  };
  calendar.NextMonthReset();
  EXPECT_EQ(seen, std::vector<TColor>{clRed});
  EXPECT_EQ(calendar.DayColors(8), clYellow);
}

// ---------------------------------------------------------------------------
// Repaint requests: deferred to the event loop, and only where asked for.

struct TRepaintCase {
  const char *Name;
  void (*Change)(TProbeCalendar &);
  bool Repaints;
};

TEST(ColorCalendarRepaint, RequestsAreDeferredAndOnlyWhereDue) {
  const TRepaintCase cases[] = {
      {"SetDayBrushStyle", [](TProbeCalendar &c) { c.SetDayBrushStyle(8, bsCross); }, false},
      {"SetDayColor", [](TProbeCalendar &c) { c.SetDayColor(8, clRed); }, true},
      {"BaseColor, same value", [](TProbeCalendar &c) { c.SetBaseColor(c.BaseColor()); }, true},
      {"BaseBrushStyle, same value",
       [](TProbeCalendar &c) { c.SetBaseBrushStyle(c.BaseBrushStyle()); }, true},
      {"NextMonthReset", [](TProbeCalendar &c) { c.NextMonthReset(); }, true},
      {"PrevMonthReset", [](TProbeCalendar &c) { c.PrevMonthReset(); }, true},
  };
  for (const TRepaintCase &c : cases) {
    SCOPED_TRACE(c.Name);
    THostedCalendar host(425, 199, 2024, 9, 17);
    TPaintCounter paints(host.Calendar);
    c.Change(*host.Calendar);
    EXPECT_EQ(paints.Count, 0) << "painted inside the call";
    Settle();
    EXPECT_EQ(paints.Count, c.Repaints ? 1 : 0);
  }
}

TEST(ColorCalendarRepaint, ABrushStyleAloneShowsAtTheNextRepaint) {
  THostedCalendar host(425, 199, 2024, 9, 17);
  TProbeCalendar *calendar = host.Calendar;
  calendar->SetColor(clBlue);
  calendar->SetBaseColor(clYellow);
  Settle();
  // The screen's copy of the window (grab() would paint afresh); the
  // calendar sits at the form's client origin.
  auto onScreen = [&] { return host.Form->screen()->grabWindow(host.Form->winId()).toImage(); };
  const TRect day3 = DayRect(calendar, 3);
  calendar->SetDayBrushStyle(3, bsClear);
  Settle();
  EXPECT_EQ(StripColours(onScreen(), day3), std::set<QRgb>{Rgb(clYellow)});
  calendar->SetDayColor(5, clYellow); // any repaint request
  Settle();
  EXPECT_EQ(StripColours(onScreen(), day3), std::set<QRgb>{Rgb(clBlue)});
}

} // namespace

// ---------------------------------------------------------------------------
// Contrast: each day number against what it stands on (its solid fill, or
// the grid's colour through a clear or hatched day), on pixels, under the
// light, a dark and a high-contrast palette.

TEST(ColorCalendarContrast, DayNumbersReadOnTheirFillsUnderEveryPalette) {
  // Day, colour, style; days 1 and 9 keep the yellow base. The hatches are
  // red, which reads at 2.1:1 on the blue: only a readable number passes.
  const struct {
    int Day;
    TColor Color;
    TBrushStyle Style;
  } days[] = {{2, clAqua, bsSolid},   {3, clWhite, bsSolid}, {4, clNavy, bsSolid},
              {5, clMaroon, bsSolid}, {6, clRed, bsClear},   {7, clRed, bsDiagCross},
              {8, clRed, bsVertical}};
  for (const auto &palette : ContrastPalettes()) {
    SCOPED_TRACE(palette.Name);
    TScopedPalette scoped(palette.Palette);
    THostedCalendar host(425, 199, 2024, 9, 17);
    TProbeCalendar *calendar = host.Calendar;
    calendar->SetColor(clBlue);
    calendar->SetBaseColor(clYellow);
    for (const auto &d : days) {
      calendar->SetDayColor(d.Day, d.Color);
      calendar->SetDayBrushStyle(d.Day, d.Style);
    }
    const QImage image = calendar->grab().toImage();
    for (int day = 1; day <= 9; ++day) {
      const TRect cell = DayRect(calendar, day);
      const QRect inside = AsQRect(cell).adjusted(1, 1, -1, -1);
      // A solid fill covers the cell; through a clear or hatched day the
      // grid's blue shows.
      const bool solid = calendar->DayBrushStyles(day) == bsSolid;
      const QColor back = solid ? image.pixelColor(cell.Left + 3, cell.Top + 3) : QColor(Qt::blue);
      EXPECT_GE(TextContrast(image, inside, back), 4.5)
          << "day " << day << " on " << back.name().toStdString();
    }
  }
}
