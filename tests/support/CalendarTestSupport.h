// Shared by the calendar and grid tests (tests/controls, tests/calendardemo):
// a form to host a calendar, pixel strips of grabbed cells, and a counter of
// paint events.
#pragma once

#include "Calendar.h"
#include "Form.h"

#include <QImage>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace lp;

// Lets the event loop serve everything pending, paints included.
void Settle();

// A shown form 500 x 300 holding one TCalendarClass (a TCalendar) at 0,0 of
// the given size, on the month of Year/Month with Day current. The form owns
// the calendar; both die with the host.
template <class TCalendarClass> struct TCalendarHost {
  TCalendarHost(int Width, int Height, int Year, int Month, int Day) {
    Form = CreateForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 500, 300);
    Calendar = new TCalendarClass(Form);
    Calendar->SetParent(Form);
    Calendar->SetBounds(0, 0, Width, Height);
    Calendar->SetCalendarDate(EncodeDate(Year, Month, Day));
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    Settle();
  }
  ~TCalendarHost() { delete Form; }
  TForm *Form;
  TCalendarClass *Calendar;
};

// The opaque colour of a TColor as Qt's 0xAARRGGBB value.
QRgb Rgb(TColor Color);

// The distinct colours of the 10 x 16 strip 3 pixels inside the cell's
// top-left corner: clear of grid lines, header edges, the focus rectangle
// and the centred text of a cell at least 60 x 25 pixels.
std::set<QRgb> StripColours(const QImage &Image, const TRect &Cell);
// The distinct colours anywhere inside Rect.
std::set<QRgb> AreaColours(const QImage &Image, const TRect &Rect);
// True when some pixel inside Rect is (nearly: the text is antialiased) the
// menu text colour in which the calendar draws its numbers and names.
bool HasTextColour(const QImage &Image, const TRect &Rect);
// "{#rrggbb, ...}" for failure messages.
std::string Describe(const std::set<QRgb> &Colours);

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget *Widget);
  int Count = 0;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;
};
