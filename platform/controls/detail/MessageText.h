// The text a standard box shows. Internal to lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

#include "System.h"

namespace lp::detail {
// Programs break the lines of their messages with a carriage return alone (or
// CR LF); Qt's plain text breaks only at a line feed and would run the lines
// together, so every CR LF and every lone CR becomes one line feed.
String MessageText(const String &Text);
} // namespace lp::detail
