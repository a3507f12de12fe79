// The colour calendar as the calendardemo tests host it.
#pragma once

#include "CalendarTestSupport.h"
#include "ColorCalendar.h"

using namespace lp;

// A TColorCalendar that lets the tests call its class-internal operations.
class TProbeCalendar : public TColorCalendar {
public:
  using TColorCalendar::DayOfCell;
  using TColorCalendar::TColorCalendar;
};

// A shown form holding one TProbeCalendar (see TCalendarHost).
using THostedCalendar = TCalendarHost<TProbeCalendar>;
