/*
 * Turns pixels of a grabbed image into sets of opaque colours that compare directly with Rgb's
 * values, and counts paint events through an event filter.
 */
#include "CalendarTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

QRgb Rgb(TColor Color) {
  return ColorToQColor(Color).rgb();
}

std::set<QRgb> AreaColours(const QImage &Image, const TRect &Rect) {
  std::set<QRgb> colours;
  // Right and Bottom are exclusive, so an empty Rect gives an empty set. Nothing clips Rect to
  // Image.
  for (int y = Rect.Top; y < Rect.Bottom; ++y)
    for (int x = Rect.Left; x < Rect.Right; ++x) colours.insert(Image.pixel(x, y) | 0xFF000000u);
  return colours;
}

std::set<QRgb> StripColours(const QImage &Image, const TRect &Cell) {
  // A cell at 60,25 is read over x 63 to 72 and y 28 to 43, whatever its size.
  return AreaColours(Image, Rect(Cell.Left + 3, Cell.Top + 3, Cell.Left + 13, Cell.Top + 19));
}

bool HasTextColour(const QImage &Image, const TRect &Rect) {
  const QColor text = ColorToQColor(clMenuText);
  for (QRgb c : AreaColours(Image, Rect)) {
    // The channel differences are summed: against black, (16,16,16) gives 48 and passes,
    // (17,16,16) does not.
    if (std::abs(qRed(c) - text.red()) + std::abs(qGreen(c) - text.green()) +
            std::abs(qBlue(c) - text.blue()) <=
        48)
      return true;
  }
  return false;
}

std::string Describe(const std::set<QRgb> &Colours) {
  std::string text = "{";
  for (QRgb c : Colours) {
    if (text.size() > 1) text += ", ";
    text += QColor(c).name().toStdString();
  }
  return text + "}";
}

TPaintCounter::TPaintCounter(QWidget *Widget) {
  Widget->installEventFilter(this);
}

bool TPaintCounter::eventFilter(QObject *, QEvent *Event) {
  if (Event->type() == QEvent::Paint) ++Count;
  // False passes the event on, so the widget still paints.
  return false;
}

void Settle() {
  // Handling events can post new ones, which a later round picks up.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}
