// The screen canvas: outlines come and go by drawing them twice, in any
// order and from any number of canvases. The pixels over other programs'
// windows are checked in a real X session (tests/e2e/screen_outline_test.sh).
#include "ScreenCanvas.h"
#include "GuiTestSupport.h"

#include <QApplication>
#include <algorithm>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The outline windows on show, as rectangles.
std::vector<TRect> VisibleOutlineWindows() {
  std::vector<TRect> shown;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "lp-screen-outline" && w->isVisible())
      shown.push_back(Rect(w->x(), w->y(), w->x() + w->width(), w->y() + w->height()));
  // In the order they were drawn: the test draws them left to right.
  std::sort(shown.begin(), shown.end(),
            [](const TRect &l, const TRect &r) { return l.Left < r.Left; });
  return shown;
}

TEST(ScreenCanvas, DrawingTwiceAtOnePlaceRemovesTheOutline) {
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
    for (const TRect &r : row.draws) TScreenCanvas().DrawFocusRect(r);
    EXPECT_EQ(ScreenOutlines(), row.shown) << row.name;
    EXPECT_EQ(VisibleOutlineWindows(), row.shown) << row.name;
    for (const TRect &r : ScreenOutlines()) TScreenCanvas().DrawFocusRect(r);
  }
}

TEST(ScreenCanvas, TheOutlineIsDottedAndTakesNoInput) {
  TScreenCanvas().DrawFocusRect(Rect(100, 100, 140, 130));
  QWidget *outline = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == "lp-screen-outline" && w->isVisible()) outline = w;
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(outline->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(outline->windowFlags() & Qt::X11BypassWindowManagerHint);
  EXPECT_EQ(outline->mask(), QRegion(0, 0, 40, 1) + QRegion(0, 29, 40, 1) + QRegion(0, 0, 1, 30) +
                                 QRegion(39, 0, 1, 30));
  const QImage image = outline->grab().toImage();
  EXPECT_NE(image.pixelColor(0, 0), image.pixelColor(1, 0)) << "neighbours differ along an edge";
  EXPECT_EQ(image.pixelColor(0, 0), image.pixelColor(2, 0));
  EXPECT_NE(image.pixelColor(0, 5), image.pixelColor(0, 6));
  TScreenCanvas().DrawFocusRect(Rect(100, 100, 140, 130));
}

} // namespace
