// TSpeedButton: the flat-faced tool button with a glyph, alone or in a group
// of which one button stays down.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <memory>

namespace lp {

// A drawn button that shows a glyph on a raised face, sunken while the mouse
// holds it or while it is Down. Tab reaches it (a click does not take the
// focus); the focused button shows a dotted frame, and Space or Return
// presses it as a click does.
//
// Glyph: a copy of the bitmap given to SetGlyph, owned by the button. The
// colour of its bottom-left pixel is transparent (the face shows through).
// With NumGlyphs n (1..4) the bitmap holds n images side by side: up,
// disabled, pressed, down; a missing disabled image is made from the up image
// (its ink embossed in the face's shadow and highlight colours), missing
// pressed and down images are the up image.
//
// Groups: buttons with the same non-zero GroupIndex and the same parent form
// one group. A click on a grouped button puts it Down and every other button
// of its group up; with AllowAllUp a click on a down button puts it up.
// Down = true from code does the same to the group; Down is always false with
// GroupIndex 0, and a down button of a group without AllowAllUp cannot be put
// up from code (another button of the group must go down instead). Buttons
// without a parent have no siblings: they keep whatever Down they were given,
// so two buttons of one group may both start down until one is clicked.
//
// A left-button release over the button after a press on it raises OnClick,
// after Down has changed. A disabled button shows the disabled glyph and
// takes no mouse input.
class TSpeedButton : public TGraphicControl {
public:
  explicit TSpeedButton(TComponent *AOwner);
  ~TSpeedButton() override;

  // The glyph bitmap (owned; empty when none).
  const TBitmap *Glyph() const { return FGlyph.get(); }
  // Copies Value (null or an empty bitmap removes the glyph).
  void SetGlyph(const TBitmap *Value);
  int NumGlyphs() const { return FNumGlyphs; }
  // Clamped to 1..4.
  void SetNumGlyphs(int Value);

  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  // Presses the button as a click does (the group first, then OnClick);
  // nothing while it is disabled.
  void Press();

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void EnabledChanged() override;
  bool DispatchEvent(QEvent *Event, QWidget *Target) override;

private:
  enum TGlyphState { gsUp, gsDisabled, gsPressed, gsDown };
  // The image for a state, with transparent pixels as alpha 0; null when
  // there is no glyph.
  QImage GlyphImage(TGlyphState State) const;
  void ReleaseOthersInGroup();
  // A click's change of Down in a group (none without a group).
  void ToggleInGroup();

  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FAllowAllUp = false;
  // The left button was pressed on the button and is still held.
  bool FDragging = false;
  // ... and the cursor is over the button, so the face shows sunken.
  bool FPressedLook = false;
};

} // namespace lp

#include "HeaderEnd.h"
