// TCustomGrid on its own: the order of its painting steps per cell, the
// draw states it hands to DrawCell, and how SelectCell steers the mouse and
// the arrow keys.
#include "CalendarTestSupport.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A 4 x 3 grid (one fixed row and column) of 20 x 10 cells that records the
// DrawCell calls and refuses the cells listed in Refused.
class TRecordingGrid : public TCustomGrid {
public:
  explicit TRecordingGrid(TComponent *AOwner) : TCustomGrid(AOwner) {
    SetColCount(4);
    SetRowCount(3);
    SetDefaultColWidth(20);
    SetDefaultRowHeight(10);
  }
  struct TCall {
    int Col, Row;
    TGridDrawState State;
  };
  std::vector<TCall> Calls;
  std::set<std::pair<int, int>> Refused;
  int Moves = 0;

protected:
  bool SelectCell(int ACol, int ARow) override { return !Refused.count({ACol, ARow}); }
  // Records the call and paints the cell's left half black, so the pixels
  // show what the grid painted before and after it.
  void DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) override {
    Calls.push_back({ACol, ARow, AState});
    Canvas()->Brush()->SetColor(clBlack);
    Canvas()->FillRect(Rect(ARect.Left, ARect.Top, ARect.Left + 10, ARect.Bottom));
  }
  void CurrentCellMoved() override { ++Moves; }
};

struct THostedGrid {
  THostedGrid() {
    Form = CreateForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 300, 200);
    Grid = new TRecordingGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 4 * 21, 3 * 11);
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    Grid->SetFocus();
    Settle();
  }
  ~THostedGrid() { delete Form; }
  void Click(int Col, int Row) {
    const TRect cell = Grid->CellRect(Col, Row);
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {},
                      Grid->mapTo(Form, QPoint(cell.Left + 5, cell.Top + 5)));
    Settle();
  }
  void Key(Qt::Key K) {
    QTest::keyClick(Form->windowHandle(), K);
    Settle();
  }
  TForm *Form;
  TRecordingGrid *Grid;
};

TEST(Grid, PaintsRowByRowFillThenDrawCellThenEdgesAndFocus) {
  THostedGrid host;
  TRecordingGrid *grid = host.Grid;
  grid->SetColor(clYellow);
  grid->SetCol(2);
  grid->SetRow(1);
  grid->Calls.clear();
  QImage image = grid->grab().toImage();
  ASSERT_EQ(grid->Calls.size(), 12u);
  const QRgb black = Rgb(clBlack);
  for (std::size_t i = 0; i < grid->Calls.size(); ++i) {
    const auto &call = grid->Calls[i];
    SCOPED_TRACE(testing::Message() << "cell " << call.Col << "," << call.Row);
    EXPECT_EQ(call.Col, static_cast<int>(i % 4));
    EXPECT_EQ(call.Row, static_cast<int>(i / 4));
    const bool fixed = call.Col == 0 || call.Row == 0;
    const bool current = call.Col == 2 && call.Row == 1;
    EXPECT_EQ(call.State, (fixed ? TGridDrawState{gdFixed} : 0u) |
                              (current ? TGridDrawState{gdSelected | gdFocused} : 0u));
    const TRect cell = grid->CellRect(call.Col, call.Row);
    // The grid's fill shows in the right half, DrawCell's black on the left.
    EXPECT_EQ(image.pixel(cell.Left + 15, cell.Top + 5) | 0xFF000000u, Rgb(current ? clHighlight
                                                                           : fixed ? clBtnFace
                                                                                   : clYellow));
    EXPECT_EQ(image.pixel(cell.Left + 4, cell.Top + 5) | 0xFF000000u, black);
    // Raised edges of header cells and the focus rectangle come after DrawCell.
    const std::set<QRgb> topEdge =
        AreaColours(image, Rect(cell.Left + 1, cell.Top, cell.Left + 9, cell.Top + 1));
    if (fixed) {
      EXPECT_EQ(topEdge, std::set<QRgb>{Rgb(clBtnHighlight)});
    } else if (current) {
      EXPECT_GT(topEdge.size(), 1u) << "no focus rectangle over the black";
    } else {
      EXPECT_EQ(topEdge, std::set<QRgb>{black});
    }
  }

  // Without DefaultDrawing: DrawCell only (the rest is the control's colour).
  grid->SetDefaultDrawing(false);
  grid->Calls.clear();
  image = grid->grab().toImage();
  EXPECT_EQ(grid->Calls.size(), 12u);
  for (const auto &call : grid->Calls) {
    const TRect cell = grid->CellRect(call.Col, call.Row);
    EXPECT_EQ(image.pixel(cell.Left + 15, cell.Top + 5) | 0xFF000000u, Rgb(clYellow))
        << "cell " << call.Col << "," << call.Row;
    EXPECT_EQ(AreaColours(image, Rect(cell.Left, cell.Top, cell.Left + 10, cell.Bottom)),
              std::set<QRgb>{black})
        << "cell " << call.Col << "," << call.Row;
  }
}

struct TInputCase {
  const char *Name;
  std::set<std::pair<int, int>> Refused;
  void (*Input)(THostedGrid &);
  int WantCol, WantRow, WantMoves;
};

TEST(Grid, MouseAndArrowKeysMoveTheCurrentCellWhereSelectCellAgrees) {
  // The current cell starts at 1,1.
  const TInputCase cases[] = {
      {"click a cell", {}, [](THostedGrid &h) { h.Click(3, 2); }, 3, 2, 1},
      {"click a header cell", {}, [](THostedGrid &h) { h.Click(2, 0); }, 1, 1, 0},
      {"click a refused cell", {{3, 2}}, [](THostedGrid &h) { h.Click(3, 2); }, 1, 1, 0},
      {"right", {}, [](THostedGrid &h) { h.Key(Qt::Key_Right); }, 2, 1, 1},
      {"right skips a refused cell",
       {{2, 1}},
       [](THostedGrid &h) { h.Key(Qt::Key_Right); },
       3,
       1,
       1},
      {"left stops at the fixed column", {}, [](THostedGrid &h) { h.Key(Qt::Key_Left); }, 1, 1, 0},
      {"up stops at the fixed row", {}, [](THostedGrid &h) { h.Key(Qt::Key_Up); }, 1, 1, 0},
      {"down", {}, [](THostedGrid &h) { h.Key(Qt::Key_Down); }, 1, 2, 1},
      {"down refused", {{1, 2}}, [](THostedGrid &h) { h.Key(Qt::Key_Down); }, 1, 1, 0},
  };
  for (const TInputCase &c : cases) {
    SCOPED_TRACE(c.Name);
    THostedGrid host;
    host.Grid->Refused = c.Refused;
    c.Input(host);
    EXPECT_EQ(host.Grid->Col(), c.WantCol);
    EXPECT_EQ(host.Grid->Row(), c.WantRow);
    EXPECT_EQ(host.Grid->Moves, c.WantMoves);
  }
}

TEST(Grid, SizesAreCheckedAndTheCurrentCellStaysInside) {
  TRecordingGrid grid(nullptr);
  grid.SetCol(3);
  grid.SetRow(2);
  EXPECT_THROW(grid.SetColCount(0), EInvalidOperation);
  EXPECT_THROW(grid.SetFixedRows(3), EInvalidOperation);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.FixedRows(), 1);
  grid.SetColCount(2);
  grid.SetRowCount(2);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
  int col = 0, row = 0;
  grid.MouseToCell(20, 5, col, row); // on the line after column 0
  EXPECT_EQ(col, -1);
  grid.MouseToCell(21, 11, col, row);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 1);
}

} // namespace
