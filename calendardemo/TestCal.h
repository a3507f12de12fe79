// TestCal: the demo window of the colour calendar.
#pragma once

#include "Form.h"

namespace lp {
class TPanel;
class TButton;
class TColorCalendar;
} // namespace lp
using namespace lp;

// The demo's only window: a colour calendar for the current month on a
// panel across the top, and four buttons below that change month and paint
// days. Every component is owned by the form and lives as long as it does.
class TForm1 : public TForm {
public:
  // Builds the components with their stored settings under the loading
  // state; the loader (TApplication::CreateForm or CreateForm) finishes it.
  explicit TForm1(TComponent *AOwner);
  ~TForm1() override;

  TPanel *Panel1;
  TButton *Next;
  TButton *Prior;
  TColorCalendar *ColorCalendar1;
  TButton *Button1;
  TButton *Button2;

  // "Next": the next month, every day in the current base colour and style.
  void NextClick(TObject *Sender);
  // "Prior": the previous month, every day in the base colour and style.
  void PriorClick(TObject *Sender);
  // "Color Day 8": day 8 red with diagonal cross-hatching.
  void Button1Click(TObject *Sender);
  // "Lots Of Colors": aqua base, the eight styles on the even days 2..16 in
  // red, the named colours (except yellow) on the odd days 1..29.
  void Button2Click(TObject *Sender);
};

// The main window while the program runs (set by Application->CreateForm).
extern TForm1 *Form1;
