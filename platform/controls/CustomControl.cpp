// Controls that paint themselves on a canvas.
#include "Controls.h"

#include <QPainter>

namespace lp {

// ---------------------------------------------------------------------------
// Custom-painted controls

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;
void TCustomControl::Paint() {}
void TCustomControl::PaintBorder() {}

void TCustomControl::PaintControl(QPainter &Painter) {
  FCanvas.BeginPaint(&Painter);
  FCanvas.SetBackdrop(clNone);
  try {
    // Runs before the origin moves, so the border is drawn in whole-control coordinates.
    PaintBorder();
    if (const int inset = BorderInset()) {
      // With an inset of 2, Paint's (0, 0) lands on the control's pixel (2, 2).
      Painter.translate(inset, inset);
      const TRect r = ClientRect();
      // Intersecting keeps the clip the painter came with and only narrows it to the client area.
      Painter.setClipRect(0, 0, r.Width(), r.Height(), Qt::IntersectClip);
      Painter.setBrushOrigin(0, 0);
    }
    Paint();
  } catch (...) {
    // A throwing paint must still match BeginPaint with EndPaint before the exception travels on.
    FCanvas.EndPaint();
    throw;
  }
  FCanvas.EndPaint();
}

TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}
TGraphicControl::~TGraphicControl() = default;
void TGraphicControl::Paint() {}

void TGraphicControl::PaintControl(QPainter &Painter) {
  FCanvas.BeginPaint(&Painter);
  FCanvas.SetBackdrop(clNone);
  try {
    Paint();
  } catch (...) {
    FCanvas.EndPaint();
    throw;
  }
  FCanvas.EndPaint();
}

} // namespace lp
