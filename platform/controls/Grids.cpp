/*
 * Lays out, paints and navigates a grid of cells, and builds a month calendar on top of it. The
 * two size vectors hold the column and row counts as well as the sizes, and both painting and hit
 * testing derive positions from them. In the plain grid, clicks and arrow keys reach MoveCurrent,
 * which asks SelectCell, stores the cell and then calls CurrentCellMoved. The calendar turns that
 * last call into a date change: ChangeDate stores the date and UpdateCalendar moves the cell to
 * match. FMonthOffset ties cells to days, so it must be recomputed before a cell is tested.
 */
#include "Grids.h"

#include "SysUtils.h"

#include <QLocale>
#include <algorithm>

// ===========================================================================
// TCustomGrid

namespace {
// Grid lines: a neutral grey that reads on light and dark cell colours alike.
constexpr TColor GridLineColor = clSilver;
} // namespace

TCustomGrid::TCustomGrid(TComponent *AOwner) : TCustomControl(AOwner) {
  FColWidths.assign(5, FDefaultColWidth);
  FRowHeights.assign(5, FDefaultRowHeight);
  SetTabStop(true);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::SetColCount(int Value) {
  if (Value < 1) throw EInvalidOperation("Grid index out of range");
  FColWidths.resize(static_cast<std::size_t>(Value), FDefaultColWidth);
  // Has to precede ClampCurrent, whose lower bound may not exceed its upper one. With one column
  // left the fixed count drops to 0 and the current column is clamped to 0.
  if (FFixedCols >= Value) FFixedCols = Value - 1;
  ClampCurrent();
  Invalidate();
}

void TCustomGrid::SetRowCount(int Value) {
  if (Value < 1) throw EInvalidOperation("Grid index out of range");
  FRowHeights.resize(static_cast<std::size_t>(Value), FDefaultRowHeight);
  if (FFixedRows >= Value) FFixedRows = Value - 1;
  ClampCurrent();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int Value) {
  if (Value < 0 || Value >= ColCount())
    throw EInvalidOperation("Fixed column count must be less than column count");
  FFixedCols = Value;
  ClampCurrent();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= RowCount())
    throw EInvalidOperation("Fixed row count must be less than row count");
  FFixedRows = Value;
  ClampCurrent();
  Invalidate();
}

// Keeps the current cell inside the non-fixed area after a size change.
// Goes around SelectCell on purpose: the old cell no longer exists, and the
// grid must have some current cell.
void TCustomGrid::ClampCurrent() {
  FCol = std::clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = std::clamp(FRow, FFixedRows, RowCount() - 1);
}

void TCustomGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = std::max(0, Value);
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
  FDefaultRowHeight = std::max(0, Value);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  Invalidate();
}

int TCustomGrid::ColWidths(int ACol) const {
  return ACol >= 0 && ACol < ColCount() ? FColWidths[static_cast<std::size_t>(ACol)] : 0;
}

void TCustomGrid::SetColWidths(int ACol, int Value) {
  if (ACol < 0 || ACol >= ColCount()) return;
  int &width = FColWidths[static_cast<std::size_t>(ACol)];
  // An unchanged width asks for no repaint, which matters to FitCells, since it writes all seven
  // columns on every resize.
  if (width == std::max(0, Value)) return;
  width = std::max(0, Value);
  Invalidate();
}

int TCustomGrid::RowHeights(int ARow) const {
  return ARow >= 0 && ARow < RowCount() ? FRowHeights[static_cast<std::size_t>(ARow)] : 0;
}

void TCustomGrid::SetRowHeights(int ARow, int Value) {
  if (ARow < 0 || ARow >= RowCount()) return;
  int &height = FRowHeights[static_cast<std::size_t>(ARow)];
  if (height == std::max(0, Value)) return;
  height = std::max(0, Value);
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value) {
  FGridLineWidth = std::max(0, Value);
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
  if (Value == FDefaultDrawing) return;
  FDefaultDrawing = Value;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
  if (Value == FFixedColor) return;
  FFixedColor = Value;
  Invalidate();
}

void TCustomGrid::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  Invalidate();
}

// Adds up the sizes and lines before the cell, so the cost grows with the indexes. With the
// default sizes cell (2, 1) starts at 2 * (64 + 1) = 130 and 24 + 1 = 25, giving 130, 25, 194, 49;
// right and bottom are exclusive.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return TRect{};
  int left = 0;
  for (int c = 0; c < ACol; ++c) left += FColWidths[static_cast<std::size_t>(c)] + FGridLineWidth;
  int top = 0;
  for (int r = 0; r < ARow; ++r) top += FRowHeights[static_cast<std::size_t>(r)] + FGridLineWidth;
  return Rect(left, top, left + ColWidths(ACol), top + RowHeights(ARow));
}

void TCustomGrid::MouseToCell(int X, int Y, int &ACol, int &ARow) const {
  ACol = -1;
  ARow = -1;
  int col = -1;
  // Takes the same steps as CellRect. With the default widths X = 63 is column 0, X = 64 falls on
  // the line and finds nothing, and X = 65 is column 1. A column of width 0 cannot be hit.
  for (int c = 0, left = 0; c < ColCount(); ++c) {
    const int right = left + ColWidths(c);
    if (X >= left && X < right) {
      col = c;
      break;
    }
    left = right + FGridLineWidth;
  }
  int row = -1;
  for (int r = 0, top = 0; r < RowCount(); ++r) {
    const int bottom = top + RowHeights(r);
    if (Y >= top && Y < bottom) {
      row = r;
      break;
    }
    top = bottom + FGridLineWidth;
  }
  if (col < 0 || row < 0) return;
  ACol = col;
  ARow = row;
}

bool TCustomGrid::SelectCell(int, int) {
  return true;
}

void TCustomGrid::DrawCell(int, int, const TRect &, TGridDrawState) {}

void TCustomGrid::CurrentCellMoved() {}

bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool ByUser) {
  if (ACol < FFixedCols || ACol >= ColCount() || ARow < FFixedRows || ARow >= RowCount())
    return false;
  // Staying put succeeds without SelectCell or CurrentCellMoved. UpdateCalendar relies on this
  // after a click, when the cell is already the right one.
  if (ACol == FCol && ARow == FRow) return true;
  if (!SelectCell(ACol, ARow)) return false;
  FCol = ACol;
  FRow = ARow;
  Invalidate();
  // Comes last because an override reads the new position through Col and Row, as the calendar's
  // does.
  if (ByUser) CurrentCellMoved();
  return true;
}

void TCustomGrid::PaintGridLines() {
  if (FGridLineWidth <= 0) return;
  TCanvas *canvas = Canvas();
  canvas->Brush()->SetColor(GridLineColor);
  canvas->Brush()->SetStyle(bsSolid);
  const TRect last = CellRect(ColCount() - 1, RowCount() - 1);
  // Each line runs the full length of the cells, so the crossings are filled.
  for (int c = 0; c + 1 < ColCount(); ++c) {
    const TRect cell = CellRect(c, 0);
    canvas->FillRect(Rect(cell.Right, 0, cell.Right + FGridLineWidth, last.Bottom));
  }
  for (int r = 0; r + 1 < RowCount(); ++r) {
    const TRect cell = CellRect(0, r);
    canvas->FillRect(Rect(0, cell.Bottom, last.Right, cell.Bottom + FGridLineWidth));
  }
}

void TCustomGrid::DrawRaisedEdges(const TRect &ARect) {
  if (ARect.Width() <= 0 || ARect.Height() <= 0) return;
  TPen *pen = Canvas()->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  pen->SetMode(pmCopy);
  // Light edges go left and top, dark ones right and bottom. The dark lines begin one pixel in,
  // which leaves the top right and bottom left corners light.
  pen->SetColor(clBtnHighlight);
  Canvas()->MoveTo(ARect.Left, ARect.Bottom - 1);
  Canvas()->LineTo(ARect.Left, ARect.Top);
  Canvas()->LineTo(ARect.Right, ARect.Top);
  pen->SetColor(clBtnShadow);
  Canvas()->MoveTo(ARect.Right - 1, ARect.Top + 1);
  Canvas()->LineTo(ARect.Right - 1, ARect.Bottom - 1);
  Canvas()->MoveTo(ARect.Left + 1, ARect.Bottom - 1);
  Canvas()->LineTo(ARect.Right, ARect.Bottom - 1);
}

void TCustomGrid::Paint() {
  TCanvas *canvas = Canvas();
  PaintGridLines();
  const bool focused = Focused();
  for (int r = 0; r < RowCount(); ++r) {
    for (int c = 0; c < ColCount(); ++c) {
      const TRect rect = CellRect(c, r);
      const bool fixed = c < FFixedCols || r < FFixedRows;
      TGridDrawState state = fixed ? TGridDrawState{gdFixed} : 0u;
      if (!fixed && c == FCol && r == FRow) state |= focused ? gdSelected | gdFocused : gdSelected;
      if (FDefaultDrawing) {
        // Set again for each cell, since the highlight colour below or a DrawCell override may
        // have altered the canvas font. It must precede the colour change, which it would
        // otherwise undo.
        canvas->SetFont(*Font());
        if (state & gdSelected) {
          canvas->Brush()->SetColor(clHighlight);
          canvas->Font()->SetColor(clHighlightText);
        } else {
          canvas->Brush()->SetColor(fixed ? FFixedColor : Color());
        }
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(rect);
      }
      DrawCell(c, r, rect, state);
      if (FDefaultDrawing && fixed && FCtl3D) DrawRaisedEdges(rect);
    }
  }
  if (FDefaultDrawing && focused && FCol < ColCount() && FRow < RowCount())
    canvas->DrawFocusRect(CellRect(FCol, FRow));
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    int col = -1, row = -1;
    MouseToCell(X, Y, col, row);
    if (col >= 0) MoveCurrent(col, row, true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::KeyDown(Word &Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  int dc = 0, dr = 0;
  switch (Key) {
  case VK_LEFT:
    dc = -1;
    break;
  case VK_RIGHT:
    dc = 1;
    break;
  case VK_UP:
    dr = -1;
    break;
  case VK_DOWN:
    dr = 1;
    break;
  default:
    return;
  }
  // Skips cells that SelectCell refuses, as far as the grid's edge.
  for (int c = FCol + dc, r = FRow + dr;
       c >= FFixedCols && c < ColCount() && r >= FFixedRows && r < RowCount(); c += dc, r += dr) {
    if (MoveCurrent(c, r, true)) break;
  }
  // An arrow key counts as handled even when no cell accepted the move.
  Key = 0;
}

void TCustomGrid::DoEnter() {
  Invalidate(); // the focused cell gains its focus rectangle
  TCustomControl::DoEnter();
}

void TCustomGrid::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

// ===========================================================================
// TCalendar

namespace {
// Used where the locale gives no abbreviated name; Sunday first.
const char *const EnglishDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr int MinYear = 1;
constexpr int MaxYear = 9999;
} // namespace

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
  // UpdateCalendar encodes FYear, FMonth and FDay, so they need a valid date first, and the 7 x 7
  // size must be in place before the move to the day's cell.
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
  // Pulls the day back to the length of the target month, so 29 February moved to a common year
  // becomes the 28th. The lower bound of 1 leaves a bad year for EncodeDate to reject.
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
  // Cleared before the comparison, so setting the date already shown still drops the flag.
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
  // Passes false to leave the flag alone; it is set only once the change has gone through without
  // an exception.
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
  // Index 0 is Sunday. With a start of week of 1, column 0 gives Monday and column 6 gives (1 + 6)
  // % 7 = 0, Sunday.
  if (ARow == 0) return FDayNames[((FStartOfWeek + ACol) % 7 + 7) % 7];
  // FMonthOffset is the day number that column 0 of the first week row would have, so it is 1 or
  // less. With -2, column 3 of row 1 is day 1 and column 0 of row 2 is day 5.
  const int day = ACol + FMonthOffset + (ARow - 1) * 7;
  if (day < 1 || day > DaysThisMonth()) return String();
  return IntToStr(day);
}

void TCalendar::ChangeMonthBy(int Months) {
  // Months since year 0, so the arithmetic crosses year ends on its own.
  const int index = FYear * 12 + (FMonth - 1) + Months;
  // December 2023 plus one gives 2023 * 12 + 11 + 1 = 24288, hence year 2024 and month 1. The
  // callers step back at most 12 months, so from year 1 the index stays at 0 or above and the
  // division never sees a negative.
  const int year = index / 12;
  const int month = index % 12 + 1;
  if (year < MinYear || year > MaxYear) throw EConvertError("Invalid argument to date encode");
  // Shortens the day where needed, 31 January becoming 28 or 29 February, and leaves
  // FUseCurrentDate as it is.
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
  // Column of day 1: the weekday's distance from StartOfWeek; a distance of
  // 0 puts day 1 in column 6 of the first week row rather than column -1.
  const int weekday = DayOfWeek(EncodeDate(FYear, FMonth, 1)); // 1 = Sunday
  const int r = (weekday - FStartOfWeek + 7) % 7;
  // r is 1 when day 1 belongs in column 0, and 0 when it belongs in column 6. A month starting on
  // Wednesday (4) in a week from Sunday (0) gives r = 4 and offset -2, so day 1 lands in column 3.
  FMonthOffset = r == 0 ? -5 : 2 - r;
  const int n = FDay - FMonthOffset; // cell index counted from row 1, column 0
  FUpdating = true;
  // At worst day 31 with offset -5 gives n = 36, column 1 of row 6, so seven rows suffice.
  // FUpdating lets the move through SelectCell in a read-only calendar, and ByUser false keeps
  // CurrentCellMoved from changing the date again.
  MoveCurrent(n % 7, n / 7 + 1, false);
  FUpdating = false;
  Invalidate();
}

bool TCalendar::SelectCell(int ACol, int ARow) {
  if (FReadOnly && !FUpdating) return false;
  // Refuses the blank cells before day 1 and after the last day. The names in row 0 do not matter
  // here, since MoveCurrent rejects fixed rows first.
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
  const int day = Col() + FMonthOffset + (Row() - 1) * 7;
  ChangeDate(FYear, FMonth, day, true);
}

void TCalendar::KeyDown(Word &Key, TShiftState Shift) {
  // The grid's own arrow handling stops at the grid's edge; a calendar moves
  // by days instead, so it goes to the control's key handling directly.
  TCustomControl::KeyDown(Key, Shift);
  int days = 0;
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
  default:
    return;
  }
  // Consumed before the read-only test, so the arrows count as handled even when they may not
  // change the date.
  Key = 0;
  if (FReadOnly) return;
  TDateTime target = 0;
  if (!TryEncodeDate(FYear, FMonth, FDay, target)) return;
  int y = 0, m = 0, d = 0;
  // Adding to the day number makes month ends need no special case: 7 days after 28 January is 4
  // February.
  DecodeDate(target + days, y, m, d);
  TDateTime check = 0;
  if (!TryEncodeDate(y, m, d, check)) return; // past the calendar's range
  ChangeDate(y, m, d, true);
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
  // A client width of 200 with 1-pixel lines leaves 194 = 7 * 27 + 5, so the first five columns
  // get 28 pixels and the last two 27.
  for (int c = 0; c < 7; ++c) SetColWidths(c, width / 7 + (c < width % 7 ? 1 : 0));
  for (int r = 0; r < 7; ++r) SetRowHeights(r, height / 7 + (r < height % 7 ? 1 : 0));
}

void TCalendar::Change() {
  Fire(OnChange, this);
}
