/*
 * Paints two fixed pictures into memory images with QPainter, a small closed book and a wide shelf
 * scene. Both are built back to front, so the order of the drawing calls decides what covers what.
 * All positions are pixels chosen for the two image sizes, and the spines and the open book both
 * stand by the shelf line kShelfTop. The helpers leave their own pen and brush set in the painter,
 * so each caller sets what it needs before drawing on.
 */
#include "Pictures.h"

#include "Graphics.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace lp;

QImage BookPicture() {
  QImage image(60, 40, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, and the book does not cover them all.
  image.fill(ColorToQColor(clBtnFace));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF4, 0xF0, 0xE0)); // pages
  p.drawRect(14, 6, 34, 28);
  p.setBrush(QColor(0x20, 0x40, 0x80)); // cover
  // Lies 4 pixels left of and 2 above the pages, so a strip of them stays visible at the right (x
  // 44 to 47) and below (y 32 and 33).
  p.drawRect(10, 4, 34, 28);
  p.setBrush(QColor(0xC0, 0x20, 0x20)); // bookmark
  p.drawPolygon(
      QPolygon({QPoint(36, 4), QPoint(41, 4), QPoint(41, 16), QPoint(38, 13), QPoint(36, 16)}));
  p.setPen(QPen(QColor(0xE0, 0xC0, 0x40), 1)); // title lines
  p.drawLine(15, 12, 31, 12);
  p.drawLine(15, 16, 28, 16);
  p.setPen(QPen(QColor(0x10, 0x20, 0x40), 1));
  p.drawLine(10, 4, 10, 31); // spine edge
  return image;
}

namespace {

// The y of the board's upper edge; spines are measured upwards from it, so a height of 104 puts a
// spine's top at 42.
constexpr int kShelfTop = 146;

// One spine on the shelf: width, height and colour; bands in gold.
struct TSpine {
  int Width;
  int Height;
  QRgb Colour;
  bool Bands;
};

// A fixed row, so the picture is the same on every start.
constexpr TSpine kSpines[] = {
    {18, 104, 0x7A1F2B, true}, {14, 92, 0x1F4E3D, false}, {22, 116, 0x23395B, true},
    {12, 84, 0xB8860B, false}, {17, 108, 0x5B2A5E, true}, {20, 98, 0x8B4513, false},
    {13, 112, 0x0F5257, true}, {19, 88, 0x9E2A2B, false}, {16, 118, 0x2E4057, true},
    {11, 80, 0x6B8E23, false}, {21, 102, 0x4A1942, true}, {15, 94, 0xA0522D, false},
    {18, 110, 0x1D3557, true}, {14, 86, 0x7B2D26, false},
};

void DrawSpine(QPainter &p, int x, const TSpine &spine) {
  // QColor made from a QRgb ignores the alpha byte, so the table's colours come out opaque without
  // one.
  const QColor colour(spine.Colour);
  const QRect r(x, kShelfTop - spine.Height, spine.Width, spine.Height);
  QLinearGradient round(r.left(), 0, r.right(), 0);
  round.setColorAt(0.0, colour.darker(160));
  // The light stop left of the middle, between two dark edges, makes the flat rectangle look
  // rounded.
  round.setColorAt(0.35, colour.lighter(125));
  round.setColorAt(1.0, colour.darker(180));
  p.fillRect(r, round);
  if (spine.Bands) {
    const QColor gold(0xD4, 0xAF, 0x37);
    p.fillRect(QRect(r.left() + 1, r.top() + 8, r.width() - 2, 3), gold);
    p.fillRect(QRect(r.left() + 1, r.bottom() - 12, r.width() - 2, 3), gold);
  } else {
    // The label ends 36 pixels below the top, and the narrowest spine (11) still leaves it 5 wide.
    p.fillRect(QRect(r.left() + 3, r.top() + 14, r.width() - 6, 22), colour.lighter(150));
  }
}

void DrawStar(QPainter &p, QPointF centre, double radius, const QColor &fill) {
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting straight up because y grows downwards. Even corners
    // are tips at the full radius, odd ones notches at 0.45 of it: 9 and 4.05 for the splash
    // stars.
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 ? radius * 0.45 : radius;
    const QPointF point(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    if (i == 0)
      star.moveTo(point);
    else
      star.lineTo(point);
  }
  star.closeSubpath();
  p.setPen(QPen(fill.darker(150), 1));
  p.setBrush(fill);
  p.drawPath(star);
}

void DrawOpenBook(QPainter &p) {
  const QColor paper(0xFA, 0xF6, 0xE8), edge(0x8C, 0x7A, 0x5B);
  p.setPen(QPen(edge, 1));
  p.setBrush(QColor(0x5A, 0x2E, 0x1A)); // the cover under the pages
  p.drawRoundedRect(QRectF(318, 108, 124, 40), 3, 3);
  for (int side = 0; side < 2; ++side) {
    // The left page is drawn with mirror 1 and the right with -1, so one set of offsets gives
    // both: the outer edges fall at 380 - 58 = 322 and 380 + 58 = 438, each 4 inside the cover.
    const double mirror = side ? -1 : 1, spine = 380;
    QPainterPath page;
    page.moveTo(spine, 146);
    page.cubicTo(spine - mirror * 20, 138, spine - mirror * 40, 140, spine - mirror * 58, 144);
    page.lineTo(spine - mirror * 58, 106);
    page.cubicTo(spine - mirror * 40, 102, spine - mirror * 20, 100, spine, 108);
    page.closeSubpath();
    p.setBrush(paper);
    p.drawPath(page);
    p.setPen(QPen(QColor(0xB0, 0xA8, 0x98), 1));
    for (int line = 0; line < 5; ++line) {
      const double y = 113 + line * 6;
      p.drawLine(QPointF(spine - mirror * 8, y), QPointF(spine - mirror * 50, y - 1));
    }
    // The text lines changed the pen; the second page's outline needs the edge colour again.
    p.setPen(QPen(edge, 1));
  }
}

} // namespace

QImage SplashPicture() {
  QImage image(461, 175, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, image.height());
  sky.setColorAt(0.0, QColor(0x10, 0x1A, 0x33));
  sky.setColorAt(1.0, QColor(0x33, 0x52, 0x80));
  p.fillRect(image.rect(), sky);

  int x = 14;
  for (const TSpine &spine : kSpines) {
    DrawSpine(p, x, spine);
    x += spine.Width + 1;
  }

  // The shelf board and its shadow.
  p.fillRect(QRect(0, kShelfTop, image.width(), 9), QColor(0x8B, 0x5A, 0x2B));
  p.fillRect(QRect(0, kShelfTop, image.width(), 2), QColor(0xB0, 0x7A, 0x44));
  p.fillRect(QRect(0, kShelfTop + 9, image.width(), image.height() - kShelfTop - 9),
             QColor(0x2A, 0x1A, 0x10));

  // Comes after the board, since the cover reaches down to y 148, past the board's upper edge at
  // 146, and would lose its lower rim under it.
  DrawOpenBook(p);

  QFont name(QStringLiteral("Liberation Serif"));
  // Where the named family is not installed, the hint asks Qt for another serif face.
  name.setStyleHint(QFont::Serif);
  // A size in pixels keeps the name within its fixed box whatever the screen's resolution in dots
  // per inch.
  name.setPixelSize(40);
  name.setBold(true);
  name.setItalic(true);
  p.setFont(name);
  p.setPen(QColor(0xE8, 0xC5, 0x4A));
  p.drawText(QRect(270, 14, 186, 46), Qt::AlignCenter, QStringLiteral("Tomeview"));

  for (int i = 0; i < 5; ++i)
    DrawStar(p, QPointF(322 + i * 22, 76), 9,
             i < 4 ? QColor(0xF2, 0xC9, 0x4C) : QColor(0x8A, 0x94, 0xA6));
  return image;
}
