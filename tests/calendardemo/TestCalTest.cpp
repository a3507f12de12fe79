// TForm1, the demo window: its stored settings and its four handlers.
#include "TestCal.h"
#include "Button.h"
#include "CalendarTestSupport.h"
#include "ContrastSupport.h"
#include "FocusRing.h"
#include "GuiTestSupport.h"
#include "Panel.h"
#include "ProbeCalendar.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The demo window on a fixed day (a month end, so that Next and Prior also
// lower the day): the calendar starts on today's date, and a test must not
// see that day change under it.
struct TDemo {
  TDemo() {
    Form = CreateForm<TForm1>(nullptr);
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    Settle();
  }
  ~TDemo() { delete Form; }
  TFixedDate Today{2024, 1, 31};
  TForm1 *Form;
};

TEST(TestCal, StoredSettings) {
  TDemo demo;
  TForm1 *form = demo.Form;
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Form1");
  EXPECT_EQ(form->Color(), clSilver);
  // Designed 435 x 360 with the classic frame: a 427 x 333 client area.
  EXPECT_EQ(form->Left(), 34);
  EXPECT_EQ(form->Top(), 104);
  EXPECT_EQ(form->ClientWidth(), 427);
  EXPECT_EQ(form->ClientHeight(), 333);
  EXPECT_EQ(form->Panel1->Align(), alTop);
  EXPECT_EQ(form->Panel1->Width(), form->ClientWidth());
  EXPECT_EQ(form->Panel1->Height(), 201);
  EXPECT_EQ(form->ColorCalendar1->Parent(), form->Panel1);
  EXPECT_EQ(form->ColorCalendar1->Align(), alClient);
  EXPECT_EQ(form->ColorCalendar1->BoundsRect(), Rect(1, 1, 426, 200));
  EXPECT_EQ(form->ColorCalendar1->Color(), clBlue);
  EXPECT_EQ(form->ColorCalendar1->BaseColor(), clYellow);
  EXPECT_EQ(form->ColorCalendar1->BaseBrushStyle(), bsSolid);
  EXPECT_TRUE(form->ColorCalendar1->UseCurrentDate());
  const struct {
    TButton *Button;
    const char *Caption;
    TRect Bounds;
    int TabOrder;
  } buttons[] = {
      {form->Next, "Next", Rect(48, 216, 123, 241), 1},
      {form->Prior, "Prior", Rect(48, 264, 123, 289), 2},
      {form->Button1, "Color Day 8", Rect(176, 216, 251, 241), 3},
      {form->Button2, "Lots Of Colors", Rect(176, 264, 273, 289), 4},
  };
  for (const auto &b : buttons) {
    SCOPED_TRACE(b.Caption);
    EXPECT_EQ(b.Button->Caption(), b.Caption);
    EXPECT_EQ(b.Button->BoundsRect(), b.Bounds);
    EXPECT_EQ(b.Button->TabOrder(), b.TabOrder);
    EXPECT_EQ(b.Button->Parent(), form);
  }
  for (int day = 1; day <= 31; ++day) {
    EXPECT_EQ(form->ColorCalendar1->DayColors(day), clYellow) << day;
    EXPECT_EQ(form->ColorCalendar1->DayBrushStyles(day), bsSolid) << day;
  }
}

struct TDayEntry {
  int Day;
  TColor Color;
  TBrushStyle Style;
};

// "Lots Of Colors", whatever month is shown.
const TDayEntry LotsOfColors[] = {
    {1, clBlack, bsSolid},    {2, clRed, bsSolid},     {3, clMaroon, bsSolid},
    {4, clRed, bsClear},      {5, clGreen, bsSolid},   {6, clRed, bsHorizontal},
    {7, clOlive, bsSolid},    {8, clRed, bsVertical},  {9, clNavy, bsSolid},
    {10, clRed, bsFDiagonal}, {11, clPurple, bsSolid}, {12, clRed, bsBDiagonal},
    {13, clTeal, bsSolid},    {14, clRed, bsCross},    {15, clGray, bsSolid},
    {16, clRed, bsDiagCross}, {17, clSilver, bsSolid}, {18, clAqua, bsSolid},
    {19, clRed, bsSolid},     {20, clAqua, bsSolid},   {21, clLime, bsSolid},
    {22, clAqua, bsSolid},    {23, clBlue, bsSolid},   {24, clAqua, bsSolid},
    {25, clFuchsia, bsSolid}, {26, clAqua, bsSolid},   {27, clAqua, bsSolid},
    {28, clAqua, bsSolid},    {29, clWhite, bsSolid},  {30, clAqua, bsSolid},
    {31, clAqua, bsSolid},
};

TEST(TestCal, LotsOfColorsFinalTablesAndOnePaintLater) {
  TDemo demo;
  TColorCalendar *calendar = demo.Form->ColorCalendar1;
  calendar->SetDayBrushStyle(20, bsCross); // undone by the base style write
  TPaintCounter paints(calendar);
  demo.Form->Button2->Click();
  EXPECT_EQ(paints.Count, 0);
  Settle();
  EXPECT_EQ(paints.Count, 1);
  EXPECT_EQ(calendar->BaseColor(), clAqua);
  EXPECT_EQ(calendar->BaseBrushStyle(), bsSolid);
  for (const TDayEntry &e : LotsOfColors) {
    EXPECT_EQ(calendar->DayColors(e.Day), e.Color) << "day " << e.Day;
    EXPECT_EQ(calendar->DayBrushStyles(e.Day), e.Style) << "day " << e.Day;
  }
}

TEST(TestCal, ColorDay8ChangesOnlyDay8) {
  TDemo demo;
  TColorCalendar *calendar = demo.Form->ColorCalendar1;
  demo.Form->Button2->Click();
  demo.Form->Button1->Click();
  demo.Form->Button1->Click(); // a second press changes nothing more
  for (const TDayEntry &e : LotsOfColors) {
    const bool day8 = e.Day == 8;
    EXPECT_EQ(calendar->DayColors(e.Day), day8 ? clRed : e.Color) << "day " << e.Day;
    EXPECT_EQ(calendar->DayBrushStyles(e.Day), day8 ? bsDiagCross : e.Style) << "day " << e.Day;
  }
}

struct TNavigationCase {
  const char *Name;
  TButton *TForm1::*Button;
  int MonthStep;
};

TEST(TestCal, NextAndPriorResetToTheCurrentBase) {
  const TNavigationCase cases[] = {
      {"Next", &TForm1::Next, 1},
      {"Prior", &TForm1::Prior, -1},
  };
  for (const TNavigationCase &c : cases) {
    for (bool lots : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (lots ? " after Lots Of Colors" : " after Color Day 8"));
      TDemo demo;
      TColorCalendar *calendar = demo.Form->ColorCalendar1;
      const int before = calendar->Year() * 12 + calendar->Month() - 1;
      if (lots) demo.Form->Button2->Click();
      demo.Form->Button1->Click();
      (demo.Form->*c.Button)->Click();
      EXPECT_EQ(calendar->Year() * 12 + calendar->Month() - 1, before + c.MonthStep);
      const TColor base = lots ? clAqua : clYellow;
      for (int day = 1; day <= 31; ++day) {
        EXPECT_EQ(calendar->DayColors(day), base) << day;
        EXPECT_EQ(calendar->DayBrushStyles(day), bsSolid) << day;
      }
    }
  }
}

TEST(TestCal, StartShowsEveryDayYellowOnBlue) {
  TDemo demo;
  TColorCalendar *calendar = demo.Form->ColorCalendar1;
  const QImage image = calendar->grab().toImage();
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      const bool isDay = row > 0 && !calendar->CellText(col, row).isEmpty();
      EXPECT_EQ(StripColours(image, calendar->CellRect(col, row)),
                std::set<QRgb>{Rgb(isDay ? clYellow : clBlue)})
          << "cell " << col << "," << row;
    }
  }
}

// Fixed fault: the calendar kept its designed width in a widened window and
// left a bare strip of the panel beside it.
TEST(TestCal, AWiderWindowWidensTheCalendar) {
  TDemo demo;
  TForm1 *form = demo.Form;
  form->SetClientWidth(627);
  EXPECT_EQ(form->Panel1->Width(), 627);
  EXPECT_EQ(form->ColorCalendar1->BoundsRect(), Rect(1, 1, 626, 200));
  // The cells spread over the new width: the last column ends at the edge,
  // and a mid-month day there is painted in the base colour.
  TColorCalendar *calendar = form->ColorCalendar1;
  EXPECT_GE(calendar->CellRect(6, 3).Right, 620);
  Settle();
  EXPECT_EQ(StripColours(calendar->grab().toImage(), calendar->CellRect(6, 3)),
            std::set<QRgb>{Rgb(clYellow)});
}

} // namespace

// ---------------------------------------------------------------------------
// The keyboard

TEST(TestCal, TabWalksTheCalendarAndTheFourButtonsAsARing) {
  TDemo demo;
  QApplication::setActiveWindow(demo.Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(demo.Form));
  ExpectRing(demo.Form->ColorCalendar1, {"ColorCalendar1", "Next", "Prior", "Button1", "Button2"});
}

TEST(TestCal, KeysPageTheCalendarAndChooseADayAsAClickDoes) {
  const struct {
    const char *Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Year, Month, Day;
  } rows[] = {
      // From Wednesday 31 January 2024 (column 3 with Sunday first).
      {"Page Down: next month, day lowered", Qt::Key_PageDown, Qt::NoModifier, 2024, 2, 29},
      {"Page Up: previous month", Qt::Key_PageUp, Qt::NoModifier, 2023, 12, 31},
      {"Ctrl+Page Down: next year", Qt::Key_PageDown, Qt::ControlModifier, 2025, 1, 31},
      {"Ctrl+Page Up: previous year", Qt::Key_PageUp, Qt::ControlModifier, 2023, 1, 31},
      {"Home: the week's first day", Qt::Key_Home, Qt::NoModifier, 2024, 1, 28},
      {"Ctrl+Home: the month's first day", Qt::Key_Home, Qt::ControlModifier, 2024, 1, 1},
      {"Ctrl+End: the month's last day", Qt::Key_End, Qt::ControlModifier, 2024, 1, 31},
      {"Left: a day back", Qt::Key_Left, Qt::NoModifier, 2024, 1, 30},
      {"Down: a week on", Qt::Key_Down, Qt::NoModifier, 2024, 2, 7},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TDemo demo;
    TColorCalendar *calendar = demo.Form->ColorCalendar1;
    int changes = 0, clicks = 0;
    calendar->OnChange = [&](TObject *) { ++changes; };
    calendar->OnClick = [&](TObject *) { ++clicks; };
    QTest::keyClick(calendar, row.Key, row.Modifiers);
    EXPECT_EQ(calendar->Year(), row.Year);
    EXPECT_EQ(calendar->Month(), row.Month);
    EXPECT_EQ(calendar->Day(), row.Day);
    const bool moved = !(row.Year == 2024 && row.Month == 1 && row.Day == 31);
    EXPECT_EQ(changes, moved ? 1 : 0);
    EXPECT_EQ(clicks, moved ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------
// Contrast: every text of the demo window, measured on its pixels, under the
// light, a dark and a high-contrast palette, with the days as the window
// starts and after each button has coloured them.

namespace {

// The window's texts: its buttons and every cell of the calendar that shows
// a day number or a day name (taken in from the header's raised edges).
std::vector<TTextArea> DemoTextAreas(TForm1 *form) {
  std::vector<TTextArea> areas = WidgetTextAreas(form);
  TColorCalendar *calendar = form->ColorCalendar1;
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col) {
      const String text = calendar->CellText(col, row);
      if (text.isEmpty()) continue;
      const TRect r = calendar->CellRect(col, row);
      areas.push_back(
          {"cell " + text.toStdString(), QRect(calendar->mapTo(form, QPoint(r.Left + 2, r.Top + 2)),
                                               QSize(r.Width() - 4, r.Height() - 4))});
    }
  return areas;
}

} // namespace

TEST(TestCalContrast, EveryTextReadsUnderEveryPalette) {
  const struct {
    const char *Name;
    std::function<void(TForm1 *)> Colour;
  } states[] = {
      {"as started", [](TForm1 *) {}},
      {"day 8 hatched", [](TForm1 *form) { form->Button1Click(form); }},
      {"lots of colours", [](TForm1 *form) { form->Button2Click(form); }},
  };
  for (const auto &palette : ContrastPalettes()) {
    for (const auto &state : states) {
      SCOPED_TRACE(std::string(palette.Name) + ", " + state.Name);
      TScopedPalette scoped(palette.Palette);
      TDemo demo;
      state.Colour(demo.Form);
      const QImage image = demo.Form->grab().toImage();
      if (std::string(palette.Name) == "light" && std::string(state.Name) == "as started") {
        // The day names, black on the grid's blue at 2.4:1, turn white; the
        // rest looks as it always did.
        TColorCalendar *calendar = demo.Form->ColorCalendar1;
        const TRect first = calendar->CellRect(0, 0), last = calendar->CellRect(6, 0);
        ExpectLook(
            image, "calendardemo/looks/as-started.png",
            QRect(calendar->mapTo(demo.Form, QPoint(first.Left, first.Top)),
                  QPoint(calendar->mapTo(demo.Form, QPoint(last.Right - 1, last.Bottom - 1)))));
      }
      for (const TTextArea &text : DemoTextAreas(demo.Form))
        EXPECT_GE(TextContrast(image, text.Area), 4.5) << text.Name;
    }
  }
}
