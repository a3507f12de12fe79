// The style of the layer's radio buttons and check boxes. Internal to
// lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

class QStyle;

namespace lp::detail {
// The application's style with the radio and check indicators (and the gap to
// their text) measured for the layer's fonts: those are sized in pixels for a
// 96-dpi screen and keep their size whatever font dpi the desktop sets, while
// the style grows its indicators with that dpi (at 144 dpi a 21-pixel circle
// beside 11-pixel text, which ran into the next item). The indicators take
// the style's size at 96 dpi, in proportion to the text again; on a screen of
// 96 dpi (or one scaled by device pixels instead) nothing changes. One
// instance per application, owned by it; give it to a radio button or check
// box with QWidget::setStyle.
QStyle *IndicatorStyle();
} // namespace lp::detail
