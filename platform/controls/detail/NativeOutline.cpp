/*
 * Draws a screen outline as four X windows whose background the server repeats from a small tile.
 * Create makes one tile per parity and four unmapped windows; Place then moves them and swaps
 * tiles, comparing with the remembered rectangles and parities so that only changes are sent.
 * Show, Hide and Raise act on the same windows. Without xcb or its shape extension in the build,
 * Create returns null and the rest does nothing.
 */
#include "NativeOutline.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#ifdef LP_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif
#ifdef LP_HAVE_XCB_SHAPE
#include <xcb/shape.h>
#endif

namespace lp::detail {

xcb_connection_t *X11Connection() {
#ifdef LP_HAVE_XCB
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
#else
  return nullptr;
#endif
}

#if defined(LP_HAVE_XCB) && defined(LP_HAVE_XCB_SHAPE)

namespace {

// The outline's dots where a side's corner has screen parity Phase, painted
// as the Qt-drawn sides paint them, so both look the same to the pixel.
QImage Dots(int Phase) {
  // Dense4Pattern is a checkerboard that repeats every two pixels, so a 2x2 image holds it whole,
  // and shifting the brush origin by one pixel swaps black and white.
  QImage image(2, 2, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), Qt::white);
  p.setBrushOrigin(Phase, 0);
  p.fillRect(image.rect(), QBrush(Qt::black, Qt::Dense4Pattern));
  return image;
}

} // namespace

std::unique_ptr<TNativeOutline> TNativeOutline::Create() {
  xcb_connection_t *c = X11Connection();
  if (!c || qGuiApp->devicePixelRatio() != 1.0) return nullptr;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return nullptr;
  std::unique_ptr<TNativeOutline> outline(new TNativeOutline);
  outline->FConnection = c;
  for (int phase = 0; phase < 2; ++phase) {
    const uint32_t tile = xcb_generate_id(c);
    // The tile takes the root's depth because a background pixmap must have the depth of its
    // window, and the windows below copy theirs from the root.
    xcb_create_pixmap(c, screen->root_depth, tile, screen->root, 2, 2);
    const uint32_t gc = xcb_generate_id(c);
    const QImage dots = Dots(phase);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        // The screen's own black and white pixel values fit its depth as they are, so no colour
        // has to be allocated.
        const uint32_t pixel =
            dots.pixelColor(x, y).lightness() < 128 ? screen->black_pixel : screen->white_pixel;
        if (x == 0 && y == 0)
          xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &pixel);
        else
          xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_point_t point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        xcb_poly_point(c, XCB_COORD_MODE_ORIGIN, tile, gc, 1, &point);
      }
    }
    xcb_free_gc(c, gc);
    outline->FTiles[static_cast<std::size_t>(phase)] = tile;
  }
  for (uint32_t &window : outline->FWindows) {
    window = xcb_generate_id(c);
    // xcb reads these in ascending order of the mask bits: first the background tile, then 1 for
    // override-redirect, which keeps the window manager from framing or placing the window.
    const uint32_t values[] = {outline->FTiles[0], 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    // No input region: the pointer passes through to what lies below, as
    // it must while it drags the outline along by its corner.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         window, 0, 0, 0, nullptr);
  }
  // Matches the geometry the windows were just created with, as the zeroed FPhases match
  // FTiles[0]; Place relies on both to skip requests.
  outline->FPlaces.fill(QRect(0, 0, 1, 1));
  xcb_flush(c);
  return outline;
}

// The connection belongs to Qt, so an outline must be destroyed before the application object.
TNativeOutline::~TNativeOutline() {
  for (uint32_t window : FWindows) xcb_destroy_window(FConnection, window);
  for (uint32_t tile : FTiles) xcb_free_pixmap(FConnection, tile);
  xcb_flush(FConnection);
}

void TNativeOutline::Place(const std::array<QRect, 4> &Sides) {
  for (std::size_t i = 0; i < Sides.size(); ++i) {
    const QRect &r = Sides[i];
    if (r != FPlaces[i]) {
      // A side beyond the screen's left or top edge has negative coordinates; the cast keeps their
      // bits and the server reads them as signed again. Sizes are raised to at least 1 because X
      // rejects an empty window.
      const uint32_t values[] = {static_cast<uint32_t>(r.x()), static_cast<uint32_t>(r.y()),
                                 static_cast<uint32_t>(std::max(1, r.width())),
                                 static_cast<uint32_t>(std::max(1, r.height()))};
      xcb_configure_window(FConnection, FWindows[i],
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT,
                           values);
      FPlaces[i] = r;
    }
    // The dots follow the screen: a side moved by an odd step shows the
    // other tile, which the server fills in at once.
    const int phase = (r.x() + r.y()) & 1;
    // Tiling starts at the window's own corner, so the pattern travels with it. From (10, 20) to
    // (11, 20) the parity goes from 0 to 1 and the tile is swapped; from (10, 20) to (11, 21) it
    // stays 0.
    if (phase != FPhases[i]) {
      const uint32_t tile = FTiles[static_cast<std::size_t>(phase)];
      xcb_change_window_attributes(FConnection, FWindows[i], XCB_CW_BACK_PIXMAP, &tile);
      // A new background shows only once the area is cleared. Zero width and height reach to the
      // window's far edges.
      xcb_clear_area(FConnection, 0, FWindows[i], 0, 0, 0, 0);
      FPhases[i] = phase;
    }
  }
  xcb_flush(FConnection);
}

void TNativeOutline::Show() {
  for (uint32_t window : FWindows) xcb_map_window(FConnection, window);
  xcb_flush(FConnection);
}

void TNativeOutline::Hide() {
  for (uint32_t window : FWindows) xcb_unmap_window(FConnection, window);
  xcb_flush(FConnection);
}

void TNativeOutline::Raise() {
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  for (uint32_t window : FWindows)
    xcb_configure_window(FConnection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(FConnection);
}

#else

// The constructor is private, so with null from here no object exists and the empty members below
// only satisfy the linker.
std::unique_ptr<TNativeOutline> TNativeOutline::Create() {
  return nullptr;
}
TNativeOutline::~TNativeOutline() = default;
void TNativeOutline::Place(const std::array<QRect, 4> &) {}
void TNativeOutline::Show() {}
void TNativeOutline::Hide() {}
void TNativeOutline::Raise() {}

#endif

} // namespace lp::detail
