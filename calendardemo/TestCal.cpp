#include "TestCal.h"

#include "Button.h"
#include "ColorCalendar.h"
#include "Panel.h"

using namespace lp;

TForm1 *Form1 = nullptr;

// The stored settings, in the order they were stored: the form, the panel
// with the calendar inside it, then the buttons. Only values that differ from
// the defaults are set.
TForm1::TForm1(TComponent *AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetBounds(34, 104, 435, 360);
  SetCaption("Form1");
  SetColor(clSilver);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  Font()->SetColor(clWindowText);
  Font()->SetStyle(0);

  Panel1 = CreateControl<TPanel>(this, "Panel1", this, 0, 0, 427, 201);
  Panel1->SetAlign(alTop);
  Panel1->SetTabOrder(0);

  ColorCalendar1 = CreateControl<TColorCalendar>(this, "ColorCalendar1", Panel1, 1, 1, 425, 199);
  ColorCalendar1->SetAlign(alClient);
  ColorCalendar1->SetColor(clBlue);
  ColorCalendar1->SetStartOfWeek(0);
  ColorCalendar1->SetTabOrder(0);
  ColorCalendar1->SetBaseColor(clYellow);

  Next = CreateControl<TButton>(this, "Next", this, 48, 216, 75, 25);
  Next->SetCaption("Next");
  Next->SetTabOrder(1);
  Prior = CreateControl<TButton>(this, "Prior", this, 48, 264, 75, 25);
  Prior->SetCaption("Prior");
  Prior->SetTabOrder(2);
  Button1 = CreateControl<TButton>(this, "Button1", this, 176, 216, 75, 25);
  Button1->SetCaption("Color Day 8");
  Button1->SetTabOrder(3);
  Button2 = CreateControl<TButton>(this, "Button2", this, 176, 264, 97, 25);
  Button2->SetCaption("Lots Of Colors");
  Button2->SetTabOrder(4);

  Next->OnClick = Bind(this, &TForm1::NextClick);
  Prior->OnClick = Bind(this, &TForm1::PriorClick);
  Button1->OnClick = Bind(this, &TForm1::Button1Click);
  Button2->OnClick = Bind(this, &TForm1::Button2Click);
}

TForm1::~TForm1() = default;

void TForm1::NextClick(TObject *) {
  ColorCalendar1->NextMonthReset();
}

void TForm1::PriorClick(TObject *) {
  ColorCalendar1->PrevMonthReset();
}

void TForm1::Button1Click(TObject *) {
  ColorCalendar1->SetDayColor(8, clRed);
  ColorCalendar1->SetDayBrushStyle(8, bsDiagCross);
}

void TForm1::Button2Click(TObject *) {
  ColorCalendar1->SetBaseColor(clAqua);
  ColorCalendar1->SetBaseBrushStyle(bsSolid);
  // The eight styles in their order on the even days 2..16, all in red.
  for (int i = 0; i < 8; ++i)
    ColorCalendar1->SetDayBrushStyle(2 + 2 * i, static_cast<TBrushStyle>(i));
  for (int day = 2; day <= 16; day += 2) ColorCalendar1->SetDayColor(day, clRed);
  // The named colours in the order of the library's colour list, without
  // yellow, on the odd days 1..29.
  static constexpr TColor OddDayColors[] = {clBlack,  clMaroon, clGreen,   clOlive,  clNavy,
                                            clPurple, clTeal,   clGray,    clSilver, clRed,
                                            clLime,   clBlue,   clFuchsia, clAqua,   clWhite};
  int day = 1;
  for (TColor color : OddDayColors) {
    ColorCalendar1->SetDayColor(day, color);
    day += 2;
  }
}
