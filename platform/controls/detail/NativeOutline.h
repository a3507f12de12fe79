// The sides of a screen outline as windows of the X server's own, which the
// server moves and fills by itself. Internal to lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

#include <QRect>
#include <array>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace lp::detail {

// The X server connection of an application on the xcb platform, else null
// (other platforms may offer the X11 interface without a connection, and a
// build without xcb has none).
xcb_connection_t *X11Connection();

// Four override-redirect windows, one per side of an outline, that take no
// input and whose dotted look is their background: the server tiles it, so
// a move or a resize costs no painting in the program and no round trip, and
// Qt, which does not know the windows, does no work for them either. Every
// call sends its requests at once.
class TNativeOutline {
public:
  // Null where the server cannot do it: not on X11, a device pixel ratio
  // other than 1 (the dots follow device pixels there), or no way to make
  // a window transparent to input in this build.
  static std::unique_ptr<TNativeOutline> Create();
  ~TNativeOutline();
  TNativeOutline(const TNativeOutline &) = delete;
  TNativeOutline &operator=(const TNativeOutline &) = delete;

  // Moves the sides to Sides (top, bottom, left, right), in screen pixels.
  void Place(const std::array<QRect, 4> &Sides);
  void Show();
  void Hide();
  void Raise();

private:
  TNativeOutline() = default;
  xcb_connection_t *FConnection = nullptr;
  std::array<uint32_t, 4> FWindows{};
  std::array<QRect, 4> FPlaces{};
  std::array<int, 4> FPhases{};
  // The dotted background for each parity of a side's screen position.
  std::array<uint32_t, 2> FTiles{};
};

} // namespace lp::detail
