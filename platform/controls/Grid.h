// The custom-painted cell grid.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"
#include "SysUtils.h"

#include <vector>

namespace lp {

// What a cell is while it is painted, as a set of these bits.
enum TGridDrawStateFlag : unsigned {
  gdSelected = 1u << 0, // the current cell
  gdFocused = 1u << 1,  // the current cell while the grid has the keyboard focus
  gdFixed = 1u << 2,    // a header cell (fixed row or fixed column)
};
using TGridDrawState = unsigned;

// A grid of ColCount x RowCount cells that paints itself. The first
// FixedRows rows and FixedCols columns are header cells: painted in
// FixedColor with raised edges, never current. One other cell is the
// current cell (Col, Row); the mouse and the arrow keys move it, and
// SelectCell may refuse a move. The grid does not scroll: cells that lie
// outside the client area are simply not seen.
//
// Painting, for every cell row by row: with DefaultDrawing the canvas gets
// the control's font and a brush of clHighlight (font clHighlightText) for
// the current cell, FixedColor for header cells and Color otherwise, and the
// cell is filled; then DrawCell is called; then header cells get raised
// edges (while Ctl3D holds), and last the focused cell a dotted focus
// rectangle. Without DefaultDrawing only DrawCell is called. The grid lines
// between the cells are drawn in clSilver in either case.
class TCustomGrid : public TCustomControl {
public:
  // An empty 5 x 5 grid with one fixed row and column, 64 x 24 pixel cells
  // and 1-pixel grid lines; the current cell is the first non-fixed one.
  explicit TCustomGrid(TComponent *AOwner);
  ~TCustomGrid() override;

  // Size of the grid. A count below 1 throws EInvalidOperation "Grid index
  // out of range" and changes nothing. Shrinking moves the current cell
  // inside; the fixed counts are lowered to keep one non-fixed cell where
  // the size allows. Widths and heights of new columns and rows are the
  // defaults.
  int ColCount() const { return static_cast<int>(FColWidths.size()); }
  void SetColCount(int Value);
  int RowCount() const { return static_cast<int>(FRowHeights.size()); }
  void SetRowCount(int Value);
  // Header columns and rows, 0 up to one less than the count; other values
  // throw EInvalidOperation "Fixed column count must be less than column
  // count" (or "row") and change nothing.
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);

  // Cell sizes in pixels, grid lines excluded. Writing a default resizes
  // every column (row); ColWidths/RowHeights size one. Negative values count
  // as 0. Precondition for the indexed forms: the index lies inside the
  // grid; otherwise reading gives 0 and writing does nothing.
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);
  int ColWidths(int ACol) const;
  void SetColWidths(int ACol, int Value);
  int RowHeights(int ARow) const;
  void SetRowHeights(int ARow, int Value);
  // Width of the lines between cells (0 draws none).
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int Value);

  // The current cell. Writing moves it there when the cell is a non-fixed
  // cell of the grid and SelectCell agrees; otherwise nothing changes.
  int Col() const { return FCol; }
  void SetCol(int Value) { MoveCurrent(Value, FRow, false); }
  int Row() const { return FRow; }
  void SetRow(int Value) { MoveCurrent(FCol, Value, false); }

  // Whether the grid fills the cells and draws the edges and focus
  // rectangle around DrawCell (true after construction).
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool Value);
  // Fill colour of the header cells (clBtnFace after construction).
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);
  // The three-dimensional look: raised edges on the header cells (true).
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);

  // The cell's rectangle in client coordinates, grid lines excluded; an
  // empty rectangle for a cell outside the grid.
  TRect CellRect(int ACol, int ARow) const;
  // The cell under the client point (X, Y); -1, -1 when none (a grid line,
  // or past the last cell).
  void MouseToCell(int X, int Y, int &ACol, int &ARow) const;

protected:
  // Asked before the current cell moves to (ACol, ARow), by the user or by a
  // property; false keeps it where it is. The default agrees.
  virtual bool SelectCell(int ACol, int ARow);
  // Paints one cell inside ARect (grid lines excluded) on Canvas. AState
  // says whether it is the current, focused or a header cell. The default
  // draws nothing.
  virtual void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState);
  // Called after the user moved the current cell (mouse or keys), once it
  // has moved. The default does nothing.
  virtual void CurrentCellMoved();

  // Makes (ACol, ARow) the current cell if it is a non-fixed cell of the
  // grid and SelectCell agrees; true when it is the current cell afterwards.
  // ByUser says the mouse or a key asked for it (then CurrentCellMoved
  // follows a move).
  bool MoveCurrent(int ACol, int ARow, bool ByUser);

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Arrow keys move the current cell to the next cell that SelectCell accepts
  // in that direction, if any.
  void KeyDown(Word &Key, TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;

private:
  void PaintGridLines();
  void DrawRaisedEdges(const TRect &ARect);
  void ClampCurrent();

  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  int FCol = 1;
  int FRow = 1;
  bool FDefaultDrawing = true;
  TColor FFixedColor = clBtnFace;
  bool FCtl3D = true;
};

} // namespace lp

#include "HeaderEnd.h"
