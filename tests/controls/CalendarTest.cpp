// TCalendar, the month grid under the colour calendar: date properties,
// the current cell, mouse and keyboard input.
#include "Application.h"
#include "CalendarTestSupport.h"
#include "GuiTestSupport.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A shown form holding one TCalendar.
using THostedCalendar = TCalendarHost<TCalendar>;

TEST(Calendar, StartsOnTodayFollowingTheCurrentDate) {
  // Fixes what counts as today before the calendar is built, so that its start date is known.
  TFixedDate today(2024, 2, 29);
  TCalendar calendar(nullptr);
  const int d = 29;
  EXPECT_EQ(calendar.Year(), 2024);
  EXPECT_EQ(calendar.Month(), 2);
  EXPECT_EQ(calendar.Day(), d);
  EXPECT_TRUE(calendar.UseCurrentDate());
  EXPECT_EQ(calendar.StartOfWeek(), 0);
  EXPECT_FALSE(calendar.ReadOnly());
  EXPECT_EQ(calendar.Color(), clWindow);
  EXPECT_EQ(calendar.ColCount(), 7);
  EXPECT_EQ(calendar.RowCount(), 7);
  EXPECT_EQ(calendar.FixedRows(), 1);
  EXPECT_EQ(calendar.FixedCols(), 0);
  // The current cell and the date must point at the same day; the text at Col, Row is how these
  // tests check that.
  EXPECT_EQ(calendar.CellText(calendar.Col(), calendar.Row()), QString::number(d));
  calendar.SetDay(d == 1 ? 2 : 1);
  EXPECT_FALSE(calendar.UseCurrentDate()) << "a written date is no longer today's";
  calendar.SetUseCurrentDate(true);
  EXPECT_EQ(calendar.Day(), d);
}

struct TWriteCase {
  const char *Name;
  void (*Write)(TCalendar &);
  int Year, Month, Day;
};

// The start date is a day that February and April lack. SetMonth(2) must then give the month's
// last day, 29 in the leap year 2024, while a change of year keeps January's 31.
TEST(Calendar, WritingDatePartsKeepsTheDayInsideTheMonth) {
  // From 31 January 2024.
  const TWriteCase cases[] = {
      {"Month to February lowers 31 to 29", [](TCalendar &c) { c.SetMonth(2); }, 2024, 2, 29},
      {"Month to April lowers 31 to 30", [](TCalendar &c) { c.SetMonth(4); }, 2024, 4, 30},
      {"Year keeps 31 January", [](TCalendar &c) { c.SetYear(1999); }, 1999, 1, 31},
      {"Day", [](TCalendar &c) { c.SetDay(5); }, 2024, 1, 5},
      {"PrevYear", [](TCalendar &c) { c.PrevYear(); }, 2023, 1, 31},
  };
  for (const TWriteCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TCalendar calendar(nullptr);
    calendar.SetCalendarDate(EncodeDate(2024, 1, 31));
    c.Write(calendar);
    EXPECT_EQ(calendar.Year(), c.Year);
    EXPECT_EQ(calendar.Month(), c.Month);
    EXPECT_EQ(calendar.Day(), c.Day);
    EXPECT_EQ(calendar.CellText(calendar.Col(), calendar.Row()), QString::number(c.Day));
  }
}

// A bad write must throw and leave the date, the start of the week and the change count as they
// were. The handler is attached after the start date is set, so that first write is not counted.
TEST(Calendar, BadDatePartsAreRefusedAndChangeNothing) {
  // From 29 February 2024.
  const std::pair<const char *, void (*)(TCalendar &)> cases[] = {
      {"month 13", [](TCalendar &c) { c.SetMonth(13); }},
      {"month 0", [](TCalendar &c) { c.SetMonth(0); }},
      {"day 30 of February", [](TCalendar &c) { c.SetDay(30); }},
      {"day 0", [](TCalendar &c) { c.SetDay(0); }},
      {"year 0", [](TCalendar &c) { c.SetYear(0); }},
      {"year 10000", [](TCalendar &c) { c.SetYear(10000); }},
      {"start of week 7", [](TCalendar &c) { c.SetStartOfWeek(7); }},
      {"start of week -1", [](TCalendar &c) { c.SetStartOfWeek(-1); }},
  };
  for (const auto &[name, write] : cases) {
    SCOPED_TRACE(name);
    TCalendar calendar(nullptr);
    calendar.SetCalendarDate(EncodeDate(2024, 2, 29));
    int changes = 0;
    calendar.OnChange = [&](TObject *) { ++changes; };
    EXPECT_THROW(write(calendar), EConvertError);
    EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(calendar.StartOfWeek(), 0);
    EXPECT_EQ(changes, 0);
  }
  // Stepping on from the last month of 9999 would need the year 10000, which is refused above as a
  // plain year too.
  TCalendar calendar(nullptr);
  calendar.SetCalendarDate(EncodeDate(9999, 12, 31));
  EXPECT_THROW(calendar.NextMonth(), EConvertError);
  EXPECT_EQ(calendar.CalendarDate(), EncodeDate(9999, 12, 31));
}

// Writing the day or month the calendar already has is silent. The two calls after that go from 20
// May to 20 June to 3 June, one event each.
TEST(Calendar, OnChangeOnlyWhenTheDateChanges) {
  TCalendar calendar(nullptr);
  calendar.SetCalendarDate(EncodeDate(2024, 5, 20));
  int changes = 0;
  calendar.OnChange = [&](TObject *) { ++changes; };
  calendar.SetDay(20);
  calendar.SetMonth(5);
  EXPECT_EQ(changes, 0);
  calendar.NextMonth();
  calendar.SetDay(3);
  EXPECT_EQ(changes, 2);
}

// Clicks and keys go through the window, as the user's would.
void ClickCell(THostedCalendar &Host, int Col, int Row) {
  // CellRect is in the calendar's own coordinates while the click is sent to the form's window,
  // hence mapTo. Cell (3, 2) of a 425 x 199 calendar is Rect(183, 58, 243, 86), so the point is
  // (213, 72) before mapping.
  const TRect cell = Host.Calendar->CellRect(Col, Row);
  const QPoint inCalendar((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  QTest::mouseClick(Host.Form->windowHandle(), Qt::LeftButton, {},
                    Host.Calendar->mapTo(Host.Form, inCalendar));
  Settle();
}

struct TClickCase {
  const char *Name;
  int Col, Row;
  bool ReadOnly;
  int WantDay; // the current day afterwards
};

// All cases start on day 17, so a WantDay of 17 means that the click was refused and no change may
// be reported. By the formula below, day 11 is cell (10 % 7, 10 / 7 + 1) = (3, 2) and day 30 is
// (1, 5).
TEST(Calendar, AClickOnADayCellSelectsThatDay) {
  // September 2024, Sunday first: day d is cell (d - 1) % 7, (d - 1) / 7 + 1;
  // days 1..30, so cells 2..6 of row 5 and all of row 6 are blank.
  const TClickCase cases[] = {
      {"a day cell", 3, 2, false, 11},
      {"the last day", 1, 5, false, 30},
      {"a blank cell after the month", 4, 5, false, 17},
      {"the header", 2, 0, false, 17},
      {"a day cell while read-only", 3, 2, true, 17},
  };
  for (const TClickCase &c : cases) {
    SCOPED_TRACE(c.Name);
    THostedCalendar host(425, 199, 2024, 9, 17);
    host.Calendar->SetReadOnly(c.ReadOnly);
    int changes = 0;
    host.Calendar->OnChange = [&](TObject *) { ++changes; };
    ClickCell(host, c.Col, c.Row);
    EXPECT_EQ(host.Calendar->Day(), c.WantDay);
    EXPECT_EQ(host.Calendar->Month(), 9);
    EXPECT_EQ(changes, c.WantDay == 17 ? 0 : 1);
    EXPECT_EQ(host.Calendar->CellText(host.Calendar->Col(), host.Calendar->Row()),
              QString::number(c.WantDay));
  }
}

struct TKeyCase {
  const char *Name;
  int Year, Month, Day;
  Qt::Key Key;
  bool ReadOnly;
  int WantYear, WantMonth, WantDay;
};

// Arrows step the date by 1 or 7 days and not just the cell: 3 January 2024 less 7 days is 27
// December 2023.
TEST(Calendar, ArrowKeysMoveByDayAndWeekAcrossMonthEdges) {
  const TKeyCase cases[] = {
      {"right", 2024, 9, 17, Qt::Key_Right, false, 2024, 9, 18},
      {"left", 2024, 9, 17, Qt::Key_Left, false, 2024, 9, 16},
      {"down a week", 2024, 9, 17, Qt::Key_Down, false, 2024, 9, 24},
      {"up a week", 2024, 9, 17, Qt::Key_Up, false, 2024, 9, 10},
      {"right from the month's last day", 2024, 1, 31, Qt::Key_Right, false, 2024, 2, 1},
      {"left from day 1 into a leap February", 2024, 3, 1, Qt::Key_Left, false, 2024, 2, 29},
      {"up across the year", 2024, 1, 3, Qt::Key_Up, false, 2023, 12, 27},
      {"down across the year", 2023, 12, 28, Qt::Key_Down, false, 2024, 1, 4},
      {"nothing while read-only", 2024, 9, 17, Qt::Key_Right, true, 2024, 9, 17},
  };
  for (const TKeyCase &c : cases) {
    SCOPED_TRACE(c.Name);
    THostedCalendar host(425, 199, c.Year, c.Month, c.Day);
    host.Calendar->SetReadOnly(c.ReadOnly);
    // The key is sent to the window, which hands it to the focused widget, so the calendar must
    // have the focus first.
    host.Calendar->SetFocus();
    Settle();
    QTest::keyClick(host.Form->windowHandle(), c.Key);
    Settle();
    EXPECT_EQ(host.Calendar->Year(), c.WantYear);
    EXPECT_EQ(host.Calendar->Month(), c.WantMonth);
    EXPECT_EQ(host.Calendar->Day(), c.WantDay);
    EXPECT_EQ(host.Calendar->CellText(host.Calendar->Col(), host.Calendar->Row()),
              QString::number(c.WantDay));
  }
}

TEST(Calendar, CellsShareTheClientAreaSparePixelsFirst) {
  // 425 - 6 lines = 419 = 7 * 59 + 6; 199 - 6 = 193 = 7 * 27 + 4.
  THostedCalendar host(425, 199, 2024, 9, 17);
  const TCalendar *calendar = host.Calendar;
  // The spare pixels make columns 0 to 5 60 wide and rows 0 to 3 28 high; the rest get 59 and 27.
  // With one line pixel between cells, cell (6, 6) starts at 6 * 61 = 366 and 4 * 29 + 2 * 28 =
  // 172.
  EXPECT_EQ(calendar->CellRect(0, 0), Rect(0, 0, 60, 28));
  EXPECT_EQ(calendar->CellRect(6, 6), Rect(366, 172, 425, 199));
  EXPECT_EQ(calendar->CellRect(5, 4), Rect(305, 116, 365, 143));
}

// ---------------------------------------------------------------------------
// Guard flags come down when a throw leaves their scope.

// A calendar whose cell check fails once, as an overriding control's may.
class TFailingCalendar : public TCalendar {
public:
  using TCalendar::TCalendar;
  // Works once: SelectCell clears it before throwing, so the click later in the test meets the
  // normal check.
  bool FailNext = false;

protected:
  bool SelectCell(int ACol, int ARow) override {
    if (FailNext) {
      FailNext = false;
      throw Exception("cell check failed");
    }
    return TCalendar::SelectCell(ACol, ARow);
  }
};

// SetDay throws while the calendar moves its current cell. Had a flag for that move stayed up, a
// later click could pass for one of the calendar's own moves and get past read-only, which the
// click below tests.
TEST(GuardFlags, AThrowWhileTheCalendarMovesItsCellKeepsReadOnly) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *calendar = new TFailingCalendar(form);
  calendar->SetParent(form);
  calendar->SetBounds(0, 0, 448, 175);
  calendar->SetCalendarDate(EncodeDate(2024, 5, 15));
  calendar->FailNext = true;
  EXPECT_THROW(calendar->SetDay(20), Exception);
  calendar->SetReadOnly(true);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  const int col = calendar->Col(), row = calendar->Row();
  // A click on another day of a read-only calendar moves nothing.
  const TRect other = calendar->CellRect(col == 1 ? 2 : 1, row == 2 ? 3 : 2);
  // The picked cell differs from the current one and lies in column 1 or 2 of row 2 or 3. Those
  // are full weeks in May 2024, so it holds a day; a blank would be refused even without
  // read-only.
  QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    calendar->mapTo(form, QPoint(other.Left + 5, other.Top + 5)));
  EXPECT_EQ(calendar->Col(), col);
  EXPECT_EQ(calendar->Row(), row);
  delete form;
}

} // namespace
