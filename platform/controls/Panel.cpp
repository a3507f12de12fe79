/*
 * Paints the panel from the outside in: each Frame3D call draws one ring and shrinks the rectangle
 * for the next, and the background fills what is left. AdjustClientRect takes off the same bevel
 * and border widths without drawing, so a change to one must be matched in the other. Setters that
 * alter these insets go through Changed to realign the children; alignment and caption changes
 * just repaint.
 */
#include "Panel.h"

#include <QPainter>

namespace lp {

void Frame3D(TCanvas *Canvas, TRect &Rect, TColor TopColor, TColor BottomColor, int Width) {
  QPainter *p = Canvas->ActivePainter();
  const QColor top = ColorToQColor(TopColor), bottom = ColorToQColor(BottomColor);
  // Right and Bottom inclusive while drawing. The bottom-right colour owns the
  // top-right and bottom-left corners, so the shadow edges run unbroken and
  // the lit edges stop where they meet them.
  int l = Rect.Left, t = Rect.Top, r = Rect.Right - 1, b = Rect.Bottom - 1;
  for (int i = 0; i < Width && l <= r && t <= b; ++i) {
    // Without an active painter nothing is drawn, yet the rectangle still shrinks, so the caller's
    // layout is the same.
    if (p) {
      p->fillRect(QRect(l, t + 1, 1, b - t), top);
      p->fillRect(QRect(l, t, r - l, 1), top);
      p->fillRect(QRect(r, t, 1, b - t), bottom);
      // Drawn last and over the full width, so it covers the lowest pixel of the left edge.
      p->fillRect(QRect(l, b, r - l + 1, 1), bottom);
    }
    ++l;
    ++t;
    --r;
    --b;
  }
  Rect = TRect{l, t, r + 1, b + 1};
}

TCustomPanel::TCustomPanel(TComponent *AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

TCustomPanel::~TCustomPanel() = default;

void TCustomPanel::Changed() {
  // The insets decide the area aligned children share, so they are placed anew before the repaint.
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Changed();
}

void TCustomPanel::SetBevelWidth(int Value) {
  // Clamped before the comparison, so setting 0 on a panel of width 1 counts as no change.
  if (Value < 1) Value = 1;
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  Changed();
}

void TCustomPanel::SetBorderWidth(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  // Children keep their client coordinates across the change of inset.
  std::vector<std::pair<TControl *, TRect>> places;
  // The bounds must be read before FBorderStyle changes, because BorderInset depends on it.
  for (int i = 0; i < ControlCount(); ++i)
    places.emplace_back(Controls(i), Controls(i)->BoundsRect());
  FBorderStyle = Value;
  for (auto &[control, bounds] : places) control->SetBoundsRect(bounds);
  Changed();
}

void TCustomPanel::TextChanged() {
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect &Rect) const {
  Rect = InflateRect(Rect, -FBorderWidth, -FBorderWidth);
  int bevel = 0;
  if (FBevelOuter != bvNone) bevel += FBevelWidth;
  if (FBevelInner != bvNone) bevel += FBevelWidth;
  // With BorderWidth 2, BevelWidth 1 and both bevels shown, each side loses 2 + 1 + 1 = 4, so 185
  // x 41 becomes 177 x 33.
  Rect = InflateRect(Rect, -bevel, -bevel);
}

void TCustomPanel::PaintBorder() {
  if (FBorderStyle != bsSingle) return;
  Canvas()->Brush()->SetColor(clWindowFrame);
  // Uses the widget's full size rather than ClientRect, since the line lies outside the client
  // area.
  Canvas()->FrameRect(Rect(0, 0, width(), height()));
}

void TCustomPanel::Paint() {
  PaintPanel(true);
}

void TCustomPanel::PaintPanel(bool WithCaption) {
  TCanvas *canvas = Canvas();
  TRect r = ClientRect();
  auto bevelColors = [](TPanelBevel bevel, TColor &top, TColor &bottom) {
    top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
    bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
  };
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    bevelColors(FBevelOuter, top, bottom);
    Frame3D(canvas, r, top, bottom, FBevelWidth);
  }
  // Both colours are the panel's own, which makes the border a flat strip between the bevels; a
  // width of 0 draws nothing.
  Frame3D(canvas, r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    bevelColors(FBevelInner, top, bottom);
    Frame3D(canvas, r, top, bottom, FBevelWidth);
  }
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(r);
  if (!WithCaption || Caption().isEmpty()) return;
  canvas->Brush()->SetStyle(bsClear);
  canvas->SetFont(*Font());
  canvas->SetBackdrop(BackgroundColor());
  const int fontHeight = canvas->TextHeight(QStringLiteral("W"));
  // Centres one line of text: with r from 1 to 40 and a font height of 13, Top is (40 + 1 - 13) /
  // 2 = 14 and Bottom 27. Left and Right stay inside the bevels for the horizontal alignment.
  r.Top = (r.Bottom + r.Top - fontHeight) / 2;
  r.Bottom = r.Top + fontHeight;
  const unsigned align = FAlignment == taCenter         ? DT_CENTER
                         : FAlignment == taRightJustify ? DT_RIGHT
                                                        : DT_LEFT;
  DrawText(canvas, Caption(), r, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | align);
}

} // namespace lp
