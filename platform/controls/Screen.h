// The screen: the program's windows and the display they are shown on.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QStringList>

namespace lp {

class TCustomForm;

// The screen: the cursor override, installed fonts, size, open forms.
class TScreen : public TComponent {
public:
  explicit TScreen(TComponent *AOwner);
  ~TScreen() override;

  // While not crDefault, every window of the program shows this cursor,
  // whatever its controls would show. Writing crDefault ends the override.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Installed font families, sorted, each once: a family that several
  // foundries supply is listed by its plain name, without foundry tags.
  QStringList Fonts() const;
  int Width() const;
  int Height() const;
  // The part of the monitor at screen point P that windows may use (without
  // the desktop's panels), in screen coordinates; for a point outside every
  // monitor, the nearest monitor's. Empty without any monitor.
  TRect MonitorWorkArea(TPoint P) const;
  // The resolution the forms were designed at and are laid out in.
  int PixelsPerInch() const { return 96; }
  int FormCount() const;
  TCustomForm *Forms(int Index) const;
  TCustomForm *ActiveForm() const;

private:
  TCursor FCursor = crDefault;
};

// The screen object while a TApplication lives, else null.
extern TScreen *Screen;

} // namespace lp

#include "HeaderEnd.h"
