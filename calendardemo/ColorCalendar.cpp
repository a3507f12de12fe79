/*
 * Paints a month calendar from two 31-entry tables, one of fill colours and one of brush styles,
 * indexed by day number minus one. Setters write the tables and, except for the single-day style
 * setter, ask for a repaint; DrawCell later maps each cell to its day through DayOfCell and takes
 * the brush from the tables. CellDescription uses the same mapping to put a day's fill into words.
 * Code that indexes the tables with a cell's day must first rule out values below 1, which stand
 * for cells without one.
 */
#include "ColorCalendar.h"

#include <QColor>
#include <algorithm>

#include "SysUtils.h"

namespace lp {

namespace {
bool IsTableDay(int Day) {
  return Day >= 1 && Day <= 31;
}
// Needs a day of at least 1: day 0 would wrap round to a huge unsigned index.
std::size_t Slot(int Day) {
  return static_cast<std::size_t>(Day - 1);
}
} // namespace

TColorCalendar::TColorCalendar(TComponent *AOwner) : TCalendar(AOwner) {
  // The base members already hold their in-class defaults here, so the zeroed tables become white
  // and solid.
  ResetDays();
}

TColorCalendar::~TColorCalendar() = default;

void TColorCalendar::ResetDays() {
  FDayColors.fill(FBaseColor);
  FDayBrushStyles.fill(FBaseBrushStyle);
}

void TColorCalendar::SetBaseColor(TColor Value) {
  FBaseColor = Value;
  FDayColors.fill(Value);
  Invalidate();
}

void TColorCalendar::SetBaseBrushStyle(TBrushStyle Value) {
  FBaseBrushStyle = Value;
  FDayBrushStyles.fill(Value);
  Invalidate();
}

void TColorCalendar::SetDayColor(int Day, TColor Color) {
  if (!IsTableDay(Day)) return;
  FDayColors[Slot(Day)] = Color;
  Invalidate();
}

void TColorCalendar::SetDayBrushStyle(int Day, TBrushStyle Style) {
  if (!IsTableDay(Day)) return;
  FDayBrushStyles[Slot(Day)] = Style;
}

TColor TColorCalendar::DayColors(int Day) const {
  return IsTableDay(Day) ? FDayColors[Slot(Day)] : clNone;
}

TBrushStyle TColorCalendar::DayBrushStyles(int Day) const {
  return IsTableDay(Day) ? FDayBrushStyles[Slot(Day)] : bsClear;
}

void TColorCalendar::NextMonthReset() {
  // The month changes first, so whatever a change handler writes to the tables during this call is
  // overwritten by the reset.
  NextMonth();
  ResetDays();
}

void TColorCalendar::PrevMonthReset() {
  PrevMonth();
  ResetDays();
}

int TColorCalendar::DayOfCell(int ACol, int ARow) const {
  if (ARow <= 0) return 0;
  const int day = CellDayNumber(ACol, ARow, MonthOffset(Year(), Month(), StartOfWeek()));
  // Only days past the month's end are turned into 0; leading blanks keep their value below 1, so
  // callers test day < 1, not day == 0.
  return day > DaysThisMonth() ? 0 : day;
}

void TColorCalendar::ChooseCellColor(int ACol, int ARow, const TRect &) {
  const int day = DayOfCell(ACol, ARow);
  // No upper check is needed: DayOfCell returns nothing above the month's length, so the slot is
  // at most 30.
  Canvas()->Brush()->SetColor(day < 1 ? Color() : FDayColors[Slot(day)]);
  Canvas()->Font()->SetColor(clMenuText);
}

void TColorCalendar::ChooseCellBrushStyle(int ACol, int ARow, const TRect &) {
  const int day = DayOfCell(ACol, ARow);
  Canvas()->Brush()->SetStyle(day < 1 ? bsSolid : FDayBrushStyles[Slot(day)]);
}

void TColorCalendar::DrawCell(int ACol, int ARow, const TRect &ARect, TGridDrawState AState) {
  TCalendar::DrawCell(ACol, ARow, ARect, AState);
  // Colour before style: setting a colour turns a clear brush solid, so the
  // style must come last for a bsClear day to stay clear.
  ChooseCellColor(ACol, ARow, ARect);
  ChooseCellBrushStyle(ACol, ARow, ARect);
  TCanvas *canvas = Canvas();
  const String text = CellText(ACol, ARow);
  // Runs after the base has drawn, so a solid fill covers the base's text; that is why the text is
  // drawn again below.
  canvas->FillRect(ARect);
  // Integer division truncates toward zero, so a text wider than its cell
  // starts left of the cell; it is deliberately not clipped.
  const int x = ARect.Left + (ARect.Width() - canvas->TextWidth(text)) / 2;
  // A cell 28 high with text 13 high gives 15 / 2 = 7, so the odd pixel goes below the text.
  const int y = ARect.Top + (ARect.Height() - canvas->TextHeight(text)) / 2;
  canvas->TextOut(x, y, text);
}

namespace {
String ColorWords(TColor Color) {
  static const struct {
    TColor Color;
    const char *Name;
  } named[] = {
      {clBlack, "black"},   {clMaroon, "maroon"},   {clGreen, "green"}, {clOlive, "olive"},
      {clNavy, "navy"},     {clPurple, "purple"},   {clTeal, "teal"},   {clGray, "grey"},
      {clSilver, "silver"}, {clRed, "red"},         {clLime, "lime"},   {clYellow, "yellow"},
      {clBlue, "blue"},     {clFuchsia, "fuchsia"}, {clAqua, "aqua"},   {clWhite, "white"}};
  // Only an exact match gets a name; a colour one step away is spelled out as its three
  // components.
  for (const auto &n : named)
    if (n.Color == Color) return QString::fromLatin1(n.Name);
  const QColor c = ColorToQColor(Color);
  return QStringLiteral("red %1, green %2, blue %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

String PatternWords(TBrushStyle Style) {
  switch (Style) {
  case bsSolid:
    return QStringLiteral("solid");
  case bsClear:
    return QStringLiteral("no fill");
  case bsHorizontal:
    return QStringLiteral("horizontal lines");
  case bsVertical:
    return QStringLiteral("vertical lines");
  case bsFDiagonal:
    return QStringLiteral("diagonal lines falling");
  case bsBDiagonal:
    return QStringLiteral("diagonal lines rising");
  case bsCross:
    return QStringLiteral("cross-hatch");
  case bsDiagCross:
    return QStringLiteral("diagonal cross-hatch");
  }
  return String();
}
} // namespace

String TColorCalendar::CellDescription(int ACol, int ARow) const {
  const int day = DayOfCell(ACol, ARow);
  if (day < 1) return String();
  const TBrushStyle style = FDayBrushStyles[Slot(day)];
  // A clear brush shows no colour, so the table's colour is left out of the words.
  String words = style == bsClear ? PatternWords(style)
                                  : ColorWords(FDayColors[Slot(day)]) + QStringLiteral(", ") +
                                        PatternWords(style);
  if (OnDescribeDay) {
    auto *self = const_cast<TColorCalendar *>(this);
    // The handler receives the default words by reference, so one that leaves them alone keeps the
    // default.
    CallGuarded(self, [&] { OnDescribeDay(self, day, words); });
  }
  return words;
}

} // namespace lp
