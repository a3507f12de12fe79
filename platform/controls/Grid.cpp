/*
 * Keeps a grid of cells as two lists of sizes, one of column widths and one of row heights, and
 * derives cell positions from them on demand. CellRect and MouseToCell walk these lists from the
 * top left corner, so painting and mouse hits agree on where a cell lies. Clicks and arrow keys
 * both go through MoveCurrent, which asks SelectCell before it changes the current cell. Setters
 * that change the layout or look call Invalidate, and Paint redraws the whole grid, handing each
 * cell to DrawCell. The fixed counts stay below the column and row counts, so one selectable cell
 * remains.
 */
#include "Grid.h"

#include "SysUtils.h"

#include <QLocale>
#include <algorithm>

namespace lp {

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
  // Existing columns keep their widths; only added ones take the default.
  FColWidths.resize(static_cast<std::size_t>(Value), FDefaultColWidth);
  // Must come before ClampCurrent, which needs a non-fixed column. Shrinking to 2 columns with 3
  // fixed leaves 1 fixed and column 1 for the current cell.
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
  // std::clamp is undefined when the lower bound exceeds the upper, so callers must first bring
  // the fixed counts below the totals.
  FCol = std::clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = std::clamp(FRow, FFixedRows, RowCount() - 1);
}

void TCustomGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = std::max(0, Value);
  // Overwrites widths set singly through SetColWidths as well.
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
  // Compares the limited value, so a negative width for an already hidden column causes no
  // repaint.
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

// The grid line follows its cell and is not part of the rectangle. With widths of 64 and a line
// width of 1, column 2 starts at 2 * 65 = 130 and ends before 194. An index out of range gives an
// empty rectangle.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) return TRect{};
  int left = 0;
  for (int c = 0; c < ACol; ++c) left += FColWidths[static_cast<std::size_t>(c)] + FGridLineWidth;
  int top = 0;
  for (int r = 0; r < ARow; ++r) top += FRowHeights[static_cast<std::size_t>(r)] + FGridLineWidth;
  return Rect(left, top, left + ColWidths(ACol), top + RowHeights(ARow));
}

// Gives both indexes or -1 for both. With widths of 64 and a line width of 1, X = 64 falls on the
// line and hits nothing, while X = 65 is column 1. A column of width 0 can't be hit.
void TCustomGrid::MouseToCell(int X, int Y, int &ACol, int &ARow) const {
  ACol = -1;
  ARow = -1;
  int col = -1;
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

// Returns true when the requested cell is current afterwards, including when it already was;
// SelectCell is not asked again then. Fixed cells are refused like those out of range.
// CurrentCellMoved runs last, so it sees the new position, and only for moves marked ByUser.
bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool ByUser) {
  if (ACol < FFixedCols || ACol >= ColCount() || ARow < FFixedRows || ARow >= RowCount())
    return false;
  if (ACol == FCol && ARow == FRow) return true;
  if (!SelectCell(ACol, ARow)) return false;
  FCol = ACol;
  FRow = ARow;
  Invalidate();
  if (ByUser) CurrentCellMoved();
  return true;
}

void TCustomGrid::PaintGridLines() {
  if (FGridLineWidth <= 0) return;
  TCanvas *canvas = Canvas();
  canvas->Brush()->SetColor(GridLineColor);
  canvas->Brush()->SetStyle(bsSolid);
  // Lines go between cells only, so 5 columns get 4 lines, and none extends past the last cell's
  // edge.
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
  pen->SetColor(clBtnHighlight);
  Canvas()->MoveTo(ARect.Left, ARect.Bottom - 1);
  Canvas()->LineTo(ARect.Left, ARect.Top);
  Canvas()->LineTo(ARect.Right, ARect.Top);
  pen->SetColor(clBtnShadow);
  // Right and Bottom are exclusive: for a 64 by 24 cell at the origin the shadow lies on x = 63
  // and y = 23. Starting one pixel in leaves the highlight its ends at the top right and bottom
  // left.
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
        // Reset per cell, before any colour is set; otherwise the selected cell's highlight text
        // colour would carry over to the cells after it.
        canvas->SetFont(*Font());
        if (state & gdSelected) {
          canvas->Brush()->SetColor(clHighlight);
          canvas->Font()->SetColor(clHighlightText);
        } else {
          canvas->Brush()->SetColor(fixed ? FFixedColor : Color());
        }
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(rect);
        // A cell that draws its text on a pattern or on no brush at all
        // still reads against the fill laid here.
        canvas->SetBackdrop(canvas->Brush()->Color());
      } else {
        // No fill was laid, so there is no known colour to name as the background.
        canvas->SetBackdrop(clNone);
      }
      DrawCell(c, r, rect, state);
      // Drawn after DrawCell so that the cell's content can't cover the edges.
      if (FDefaultDrawing && fixed && FCtl3D) DrawRaisedEdges(rect);
    }
  }
  // Comes after all cells, so no later fill can cut into it. Without default drawing, DrawCell
  // learns of the focus from gdFocused alone.
  if (FDefaultDrawing && focused && FCol < ColCount() && FRow < RowCount())
    canvas->DrawFocusRect(CellRect(FCol, FRow));
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    int col = -1, row = -1;
    MouseToCell(X, Y, col, row);
    // Testing col is enough, as MouseToCell sets both or neither.
    if (col >= 0) MoveCurrent(col, row, true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::KeyDown(Word &Key, TShiftState Shift) {
  // The inherited handler goes first and may change Key, which the switch then reads.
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
  // Clears the arrow even when no cell accepted the move.
  Key = 0;
}

void TCustomGrid::DoEnter() {
  Invalidate(); // the focused cell gains its focus rectangle
  TCustomControl::DoEnter();
}

void TCustomGrid::DoExit() {
  // Paint reads Focused(), so the current cell must be redrawn to lose its focus rectangle.
  Invalidate();
  TCustomControl::DoExit();
}

} // namespace lp
