/*
 * Reads and sets a top-level window's place by talking to the X server, where the build has xcb
 * and a connection exists. ReportedFrameRect climbs to the window manager's frame through
 * XFrameRect and falls back to Qt's geometry if a query fails. PlaceNativeWindow sends a move
 * without waiting for an answer. Both use internalWinId, which does not create a native window as
 * winId would.
 */
#include "WindowSystem.h"
#include "detail/NativeOutline.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef LP_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace lp {

using detail::X11Connection;

namespace {
#ifdef LP_HAVE_XCB
// The frame the window manager put around Window (the ancestor just below
// the root), or Window itself when none did; asked of the X server.
bool XFrameRect(xcb_connection_t *Connection, xcb_window_t Window, TRect &Out) {
  xcb_window_t frame = Window;
  xcb_window_t root = XCB_NONE;
  // Window managers nest a client a few levels deep at most.
  for (int depth = 0; depth < 16; ++depth) {
    // Each reply is allocated by xcb and must be freed here; null means the query failed, for
    // instance because the window is gone.
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(Connection, xcb_query_tree(Connection, frame), nullptr);
    if (!tree) return false;
    root = tree->root;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    // For a client inside frame F, the first pass moves to F and the second finds the root as
    // parent, leaving F as the result.
    if (parent == root || parent == XCB_NONE) break;
    frame = parent;
  }
  xcb_get_geometry_reply_t *geometry =
      xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, frame), nullptr);
  if (!geometry) return false;
  // X reports the size without the border, which counts on both sides: 800 with a border of 1
  // gives 802.
  const int width = geometry->width + 2 * geometry->border_width;
  const int height = geometry->height + 2 * geometry->border_width;
  std::free(geometry);
  xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
      Connection, xcb_translate_coordinates(Connection, frame, root, 0, 0), nullptr);
  if (!origin) return false;
  // Out is written only after every query has succeeded.
  Out = Rect(origin->dst_x, origin->dst_y, origin->dst_x + width, origin->dst_y + height);
  std::free(origin);
  return true;
}

#endif
} // namespace

TRect ReportedFrameRect(const QWidget *Window) {
  if (!Window) return Rect(0, 0, 0, 0);
  const QWidget *top = Window->window();
  if (!top->isVisible()) return Rect(0, 0, 0, 0);
#ifdef LP_HAVE_XCB
  if (xcb_connection_t *connection = X11Connection()) {
    TRect reported;
    if (top->internalWinId() &&
        XFrameRect(connection, static_cast<xcb_window_t>(top->internalWinId()), reported))
      return reported;
  }
#endif
  const QRect frame = top->frameGeometry();
  // Adds the width because QRect::right() is one less: left 100 and width 200 give 300, not 299.
  return Rect(frame.left(), frame.top(), frame.left() + frame.width(),
              frame.top() + frame.height());
}

void PlaceNativeWindow(QWidget *Window, int X, int Y) {
  if (!Window || !Window->isWindow() || !Window->internalWinId()) return;
#ifdef LP_HAVE_XCB
  if (xcb_connection_t *connection = X11Connection()) {
    // The server counts device pixels.
    const qreal ratio = Window->devicePixelRatioF();
    // X comes before Y, as the mask bits require; at ratio 1.5, 100 becomes 150. The cast keeps
    // the bits of a negative coordinate.
    const uint32_t values[] = {static_cast<uint32_t>(qRound(X * ratio)),
                               static_cast<uint32_t>(qRound(Y * ratio))};
    xcb_configure_window(connection, static_cast<xcb_window_t>(Window->internalWinId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    // xcb buffers requests, so without the flush the move could wait unsent.
    xcb_flush(connection);
  }
#else
  (void)X;
  (void)Y;
#endif
}

} // namespace lp
