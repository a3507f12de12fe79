// Extended controls: the panel.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

namespace lp {

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A container with bevels and a caption. The client area that aligned
// children share lies inside BorderStyle's line, the outer bevel, the border
// and the inner bevel. Caption is drawn centred vertically with Alignment.
class TCustomPanel : public TCustomControl {
public:
  explicit TCustomPanel(TComponent *AOwner);
  ~TCustomPanel() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  // bsNone or bsSingle (a one-pixel line around the panel, outside the client area).
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

protected:
  // PaintPanel with the caption.
  void Paint() override;
  // Paints the panel: bevels, border and background, then the caption when
  // WithCaption holds. A derived panel that draws its caption its own way
  // (or none) paints the rest through this.
  void PaintPanel(bool WithCaption);
  void PaintBorder() override;
  void AdjustClientRect(TRect &Rect) const override;
  int BorderInset() const override { return FBorderStyle == bsSingle ? 1 : 0; }
  void TextChanged() override;

private:
  void Changed();

  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
};

class TPanel : public TCustomPanel {
public:
  explicit TPanel(TComponent *AOwner) : TCustomPanel(AOwner) {}
};

// Draws a 3-D frame of Width lines inside Rect: top and left edges in
// TopColor, bottom and right in BottomColor; Rect shrinks by Width.
void Frame3D(TCanvas *Canvas, TRect &Rect, TColor TopColor, TColor BottomColor, int Width);

} // namespace lp

#include "HeaderEnd.h"
