/*
 * Shows a bitmap that the control owns from construction on, so an empty bitmap, not a null
 * pointer, stands for no picture. Replacing the picture goes through PictureChanged, which adjusts
 * the size if asked and requests a repaint. Paint then picks one of three placements, with
 * stretching taking precedence over centring.
 */
#include "Image.h"

namespace lp {

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner), FPicture(new TBitmap) {
  SetParentColor(true);
  SetBounds(Left(), Top(), 105, 105);
}

TImage::~TImage() = default;

void TImage::SetPicture(const TBitmap &Value) {
  FPicture->Assign(Value);
  PictureChanged();
}

void TImage::PictureChanged() {
  if (FAutoSize && !FPicture->Empty())
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  Invalidate();
}

void TImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TImage::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  PictureChanged();
}

void TImage::Paint() {
  if (FPicture->Empty()) return;
  TRect r = ClientRect();
  if (FStretch) {
    Canvas()->StretchDraw(r, FPicture.get());
  } else if (FCenter) {
    // A picture larger than the control gets negative offsets: 205 pixels in a width of 105 start
    // at -50, cutting both sides equally.
    Canvas()->Draw((r.Width() - FPicture->Width()) / 2, (r.Height() - FPicture->Height()) / 2,
                   FPicture.get());
  } else {
    Canvas()->Draw(0, 0, FPicture.get());
  }
}

} // namespace lp
