// Small helpers the GUI tests share: colours printed readably, pixels of a
// rendered widget, and a fixed day for Date().
#pragma once

#include "SysUtils.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <ostream>

using namespace lp;

// Failing pixel checks print colours as #rrggbb (found by GoogleTest through
// QColor's namespace-free lookup).
inline void PrintTo(const QColor &c, std::ostream *os) {
  *os << c.name().toStdString();
}

// The colour at (x, y) of the widget as it renders now.
inline QColor PixelOf(QWidget *w, int x, int y) {
  return w->grab().toImage().pixelColor(x, y);
}

// Makes Date() answer Year-Month-Day while it lives, so that a test cannot
// see the day change under it; the clock before comes back when it dies.
class TFixedDate {
public:
  TFixedDate(int Year, int Month, int Day) {
    const TDateTime date = EncodeDate(Year, Month, Day);
    FPrevious = SetDateClock([date] { return date; });
  }
  ~TFixedDate() { SetDateClock(std::move(FPrevious)); }
  TFixedDate(const TFixedDate &) = delete;
  TFixedDate &operator=(const TFixedDate &) = delete;

private:
  TDateClock FPrevious;
};
