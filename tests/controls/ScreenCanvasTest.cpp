// The screen canvas: outlines come and go by drawing them twice, in any
// order and from any number of canvases. The pixels over other programs'
// windows are checked in a real X session (tests/e2e/screen_outline_test.sh).
#include "ScreenCanvas.h"
#include "GuiTestSupport.h"

#include <QApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using namespace lp;

namespace {

// The outline windows on show (one per side of each outline), as
// rectangles, sorted.
std::vector<TRect> VisibleOutlineWindows() {
  std::vector<TRect> shown;
  // Outlines are recognised by their object name among all top-level widgets of the program.
  // Hidden ones are skipped, as they show nothing.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "lp-screen-outline" && w->isVisible())
      shown.push_back(Rect(w->x(), w->y(), w->x() + w->width(), w->y() + w->height()));
  // The order of topLevelWidgets() is not fixed, so both lists are sorted by the same key before
  // they are compared.
  std::sort(shown.begin(), shown.end(), [](const TRect &l, const TRect &r) {
    return std::tie(l.Left, l.Top, l.Right, l.Bottom) < std::tie(r.Left, r.Top, r.Right, r.Bottom);
  });
  return shown;
}

// The one-pixel sides of the outlines Rects, sorted as above.
std::vector<TRect> Sides(const std::vector<TRect> &Rects) {
  std::vector<TRect> sides;
  for (const TRect &r : Rects) {
    // Right and bottom edges are exclusive. Rect(10, 20, 110, 60) gives a top of (10, 20, 110,
    // 21), a bottom of (10, 59, 110, 60), a left of (10, 20, 11, 60) and a right of (109, 20, 110,
    // 60); the sides overlap at the corners.
    sides.push_back(Rect(r.Left, r.Top, r.Right, r.Top + 1));
    sides.push_back(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    sides.push_back(Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
    sides.push_back(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
  }
  std::sort(sides.begin(), sides.end(), [](const TRect &l, const TRect &r) {
    return std::tie(l.Left, l.Top, l.Right, l.Bottom) < std::tie(r.Left, r.Top, r.Right, r.Bottom);
  });
  return sides;
}

TEST(ScreenCanvas, DrawingTwiceAtOnePlaceRemovesTheOutline) {
  // a and b cross each other, which must not make one erase the other. The empty rectangle has a
  // height but no width, as its left and right are both 5.
  const TRect a = Rect(10, 20, 110, 60), b = Rect(50, 40, 90, 300), empty = Rect(5, 5, 5, 50);
  const struct {
    const char *name;
    std::vector<TRect> draws;
    std::vector<TRect> shown;
  } rows[] = {
      {"one outline", {a}, {a}},
      {"drawn again: gone", {a, a}, {}},
      {"two places at once", {a, b}, {a, b}},
      {"a drag step: the old erased, the new drawn", {a, a, b}, {b}},
      {"the first of two erased", {a, b, a}, {b}},
      {"an empty rectangle draws nothing", {empty}, {}},
      {"a whole drag and its last erase leave nothing", {a, a, b, b, a, a}, {}},
  };
  for (const auto &row : rows) {
    // Each draw uses a canvas of its own that dies at once, so the record of what is shown cannot
    // live in the canvas object.
    for (const TRect &r : row.draws) TScreenCanvas().DrawFocusRect(r);
    EXPECT_EQ(ScreenOutlines(), row.shown) << row.name;
    EXPECT_EQ(VisibleOutlineWindows(), Sides(row.shown)) << row.name;
    // Outlines outlast the canvases that drew them. Drawing the remaining ones once more erases
    // them, so the next row starts with a clear screen.
    for (const TRect &r : ScreenOutlines()) TScreenCanvas().DrawFocusRect(r);
  }
}

TEST(ScreenCanvas, TheOutlineIsDottedAndTakesNoInput) {
  TScreenCanvas().DrawFocusRect(Rect(100, 100, 140, 130));
  std::vector<QWidget *> sides;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "lp-screen-outline" && w->isVisible()) sides.push_back(w);
  ASSERT_EQ(sides.size(), 4u) << "one window per side, no window shapes needed";
  for (QWidget *side : sides) {
    // Mouse input passes through to whatever lies beneath the outline.
    EXPECT_TRUE(side->windowFlags() & Qt::WindowTransparentForInput);
    // Keeps the window manager from decorating or placing these one-pixel windows.
    EXPECT_TRUE(side->windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(side->width() == 1 || side->height() == 1);
    const QImage image = side->grab().toImage();
    // One step along the side's long direction, whichever way it runs.
    const QPoint next = side->width() > 1 ? QPoint(1, 0) : QPoint(0, 1);
    EXPECT_NE(image.pixelColor(0, 0), image.pixelColor(next)) << "neighbours differ along a side";
    // Pixels 0 and 1 differ while 0 and 2 match, which makes a dot pattern that repeats every two
    // pixels.
    EXPECT_EQ(image.pixelColor(0, 0), image.pixelColor(next * 2));
  }
  // The same rectangle again removes the outline, which would otherwise stay on show for later
  // tests in this process.
  TScreenCanvas().DrawFocusRect(Rect(100, 100, 140, 130));
}

} // namespace
