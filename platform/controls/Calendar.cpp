#include "Calendar.h"

#include "Accessible.h"

#include "ScopedValue.h"

#include <QLocale>
#include <algorithm>

namespace lp {

namespace {
// Used where the locale gives no abbreviated name; Sunday first.
const char *const EnglishDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr int MinYear = 1;
constexpr int MaxYear = 9999;
} // namespace

int MonthOffset(int Year, int Month, TDayOfWeek StartOfWeek) {
  // Column of day 1 plus one: the weekday's distance from StartOfWeek; a
  // distance of 0 puts day 1 in column 6 of the first week row rather than
  // column -1.
  const int weekday = DayOfWeek(EncodeDate(Year, Month, 1)); // 1 = Sunday
  const int r = ((weekday - StartOfWeek) % 7 + 7) % 7;
  return r == 0 ? -5 : 2 - r;
}

TCalendar::TCalendar(TComponent *AOwner) : TCustomGrid(AOwner) {
  // Qt counts weekdays from Monday = 1 to Sunday = 7.
  const QLocale locale = QLocale::system();
  for (int d = 0; d < 7; ++d) {
    FDayNames[d] = locale.dayName(d == 0 ? 7 : d, QLocale::ShortFormat);
    if (FDayNames[d].isEmpty()) FDayNames[d] = QString::fromLatin1(EnglishDayNames[d]);
  }
  SetColCount(7);
  SetRowCount(7);
  SetFixedCols(0);
  SetFixedRows(1);
  SetColor(clWindow);
  DecodeDate(Date(), FYear, FMonth, FDay);
  FitCells();
  UpdateCalendar();
}

TCalendar::~TCalendar() = default;

TDateTime TCalendar::CalendarDate() const {
  return EncodeDate(FYear, FMonth, FDay);
}

void TCalendar::SetCalendarDate(TDateTime Value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  ChangeDate(y, m, d, true);
}

void TCalendar::SetYear(int Value) {
  ChangeDate(Value, FMonth, std::min(FDay, std::max(1, DaysPerMonth(Value, FMonth))), true);
}

void TCalendar::SetMonth(int Value) {
  ChangeDate(FYear, Value, std::min(FDay, std::max(1, DaysPerMonth(FYear, Value))), true);
}

void TCalendar::SetDay(int Value) {
  ChangeDate(FYear, FMonth, Value, true);
}

// Every date change goes through here. EncodeDate checks the range before
// anything changes, so a bad date leaves the calendar as it was.
void TCalendar::ChangeDate(int AYear, int AMonth, int ADay, bool ClearUseCurrentDate) {
  EncodeDate(AYear, AMonth, ADay);
  if (ClearUseCurrentDate) FUseCurrentDate = false;
  if (AYear == FYear && AMonth == FMonth && ADay == FDay) return;
  FYear = AYear;
  FMonth = AMonth;
  FDay = ADay;
  UpdateCalendar();
  Change();
}

void TCalendar::SetUseCurrentDate(bool Value) {
  if (!Value) {
    FUseCurrentDate = false;
    return;
  }
  int y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  ChangeDate(y, m, d, false);
  FUseCurrentDate = true;
}

void TCalendar::SetStartOfWeek(TDayOfWeek Value) {
  if (Value < 0 || Value > 6)
    throw EConvertError(QStringLiteral("Invalid start of week: %1").arg(Value));
  if (Value == FStartOfWeek) return;
  FStartOfWeek = Value;
  UpdateCalendar();
}

int TCalendar::DaysThisMonth() const {
  return DaysPerMonth(FYear, FMonth);
}

String TCalendar::CellText(int ACol, int ARow) const {
  if (ARow == 0) return FDayNames[((FStartOfWeek + ACol) % 7 + 7) % 7];
  const int day = CellDayNumber(ACol, ARow, FMonthOffset);
  if (day < 1 || day > DaysThisMonth()) return String();
  return IntToStr(day);
}

void TCalendar::ChangeMonthBy(int Months) {
  // Months since year 0, so the arithmetic crosses year ends on its own.
  const int index = FYear * 12 + (FMonth - 1) + Months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  if (year < MinYear || year > MaxYear) throw EConvertError("Invalid argument to date encode");
  ChangeDate(year, month, std::min(FDay, DaysPerMonth(year, month)), false);
}

void TCalendar::NextMonth() {
  ChangeMonthBy(1);
}
void TCalendar::PrevMonth() {
  ChangeMonthBy(-1);
}
void TCalendar::NextYear() {
  ChangeMonthBy(12);
}
void TCalendar::PrevYear() {
  ChangeMonthBy(-12);
}

void TCalendar::UpdateCalendar() {
  FMonthOffset = MonthOffset(FYear, FMonth, FStartOfWeek);
  const int n = FDay - FMonthOffset; // cell index counted from row 1, column 0
  {
    // SelectCell may be overridden and throw; ReadOnly must not stay open.
    TScopedValue updating(FUpdating, true);
    MoveCurrent(n % 7, n / 7 + 1, false);
  }
  Invalidate();
}

bool TCalendar::SelectCell(int ACol, int ARow) {
  if (FReadOnly && !FUpdating) return false;
  return !CellText(ACol, ARow).isEmpty();
}

void TCalendar::DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState) {
  TCanvas *canvas = Canvas();
  const String text = CellText(ACol, ARow);
  const int x = ARect.Left + (ARect.Width() - canvas->TextWidth(text)) / 2;
  const int y = ARect.Top + (ARect.Height() - canvas->TextHeight(text)) / 2;
  canvas->TextRect(ARect, x, y, text);
}

void TCalendar::CurrentCellMoved() {
  const int day = CellDayNumber(Col(), Row(), FMonthOffset);
  ChangeDate(FYear, FMonth, day, true);
}

void TCalendar::KeyDown(Word &Key, TShiftState Shift) {
  // The grid's own arrow handling stops at the grid's edge; a calendar moves
  // by days instead, so it goes to the control's key handling directly.
  TCustomControl::KeyDown(Key, Shift);
  const bool ctrl = Shift & ssCtrl;
  int days = 0, months = 0;
  int y = FYear, m = FMonth, d = FDay;
  const int column = ((FDay - FMonthOffset) % 7 + 7) % 7;
  switch (Key) {
  case VK_LEFT:
    days = -1;
    break;
  case VK_RIGHT:
    days = 1;
    break;
  case VK_UP:
    days = -7;
    break;
  case VK_DOWN:
    days = 7;
    break;
  case VK_PRIOR:
    months = ctrl ? -12 : -1;
    break;
  case VK_NEXT:
    months = ctrl ? 12 : 1;
    break;
  case VK_HOME:
    // The week's first day (within the month); with Ctrl the month's.
    d = ctrl ? 1 : std::max(1, FDay - column);
    break;
  case VK_END:
    d = ctrl ? DaysThisMonth() : std::min(DaysThisMonth(), FDay + 6 - column);
    break;
  default:
    return;
  }
  Key = 0;
  if (FReadOnly) return;
  if (months != 0) {
    // Paging by month or year keeps the day number, lowered to the month's
    // last day; the ends of the calendar's range stop it.
    const int index = FYear * 12 + (FMonth - 1) + months;
    y = index / 12;
    m = index % 12 + 1;
    if (y < MinYear || y > MaxYear) return;
    d = std::min(FDay, DaysPerMonth(y, m));
  } else if (days != 0) {
    TDateTime target = 0;
    if (!TryEncodeDate(FYear, FMonth, FDay, target)) return;
    DecodeDate(target + days, y, m, d);
    TDateTime check = 0;
    if (!TryEncodeDate(y, m, d, check)) return; // past the calendar's range
  }
  if (y == FYear && m == FMonth && d == FDay) return;
  ChangeDate(y, m, d, true);
  // A day chosen from the keyboard is chosen as by a click on it.
  Click();
}

String TCalendar::CellDescription(int, int) const {
  return String();
}

QAccessibleInterface *TCalendar::CreateAccessible() {
  std::vector<TControlPartAccessible::TPart> parts;
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      TControlPartAccessible::TPart part;
      part.Role = r == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
      part.Name = [this, c, r] { return CellText(c, r); };
      part.Description = [this, c, r] {
        return r == 0 || CellText(c, r).isEmpty() ? String() : CellDescription(c, r);
      };
      part.State = [this, c, r] {
        QAccessible::State s;
        if (r > 0 && !CellText(c, r).isEmpty()) {
          s.selectable = true;
          s.selected = c == Col() && r == Row();
          s.focused = s.selected && hasFocus();
        }
        return s;
      };
      part.Rect = [this, c, r] {
        const TRect cell = CellRect(c, r);
        return QRect(cell.Left, cell.Top, cell.Width(), cell.Height());
      };
      if (r > 0)
        part.Press = [this, c, r] {
          if (FReadOnly || CellText(c, r).isEmpty()) return;
          ChangeDate(FYear, FMonth, CellDayNumber(c, r, FMonthOffset), true);
          Click();
        };
      parts.push_back(std::move(part));
    }
  }
  return new TCompoundAccessible(this, QAccessible::Table, std::move(parts), [this] {
    return QLocale().standaloneMonthName(FMonth) + u' ' + QString::number(FYear);
  });
}

void TCalendar::Resize() {
  FitCells();
  TCustomGrid::Resize();
}

// Spreads the client area over the 7 x 7 cells; the pixels that do not
// divide evenly go one each to the first columns (rows).
void TCalendar::FitCells() {
  const int lines = 6 * GridLineWidth();
  const int width = std::max(0, ClientWidth() - lines);
  const int height = std::max(0, ClientHeight() - lines);
  for (int c = 0; c < 7; ++c) SetColWidths(c, width / 7 + (c < width % 7 ? 1 : 0));
  for (int r = 0; r < 7; ++r) SetRowHeights(r, height / 7 + (r < height % 7 ? 1 : 0));
}

void TCalendar::Change() {
  Fire(OnChange, this);
}

} // namespace lp
