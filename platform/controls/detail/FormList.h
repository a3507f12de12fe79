// Every form alive, shared by the form, application and screen units.
// Internal to lp_controls.
#pragma once

#ifndef LP_BUILDING_CONTROLS
#error "detail/ headers are internal to lp_controls; use its public headers"
#endif

#include <vector>

namespace lp {
class TCustomForm;
} // namespace lp

namespace lp::detail {
// Every form alive, in creation order (Screen->Forms). A form enters in its
// constructor and leaves in its destructor.
std::vector<TCustomForm *> &AllForms();
} // namespace lp::detail
