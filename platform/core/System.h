// Basic value types shared by every layer: the text type, small integers,
// points (X, Y) and rectangles (Left, Top, Right, Bottom).
#pragma once

#include "HeaderBegin.h"

#include <QString>
#include <cstdint>

namespace lp {

// Texts of the component layer. Stored as QString so that Qt widgets take
// them without conversion; the programs only ever put 8-bit texts in them.
using String = QString;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;

// A point in pixels (client coordinates unless a call says otherwise).
struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint &, const TPoint &) = default;
};

// A rectangle given by its edges; Right and Bottom are exclusive, as in the
// platform: a rectangle (0, 0, 10, 5) is 10 pixels wide and 5 high.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect &, const TRect &) = default;
};

inline TPoint Point(int x, int y) {
  return TPoint{x, y};
}
inline TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}
// Grows (positive dx, dy) or shrinks (negative) a rectangle on every side.
inline TRect InflateRect(TRect r, int dx, int dy) {
  return TRect{r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

} // namespace lp

#include "HeaderEnd.h"
