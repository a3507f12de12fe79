// The picture control.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <memory>

namespace lp {

// A picture. Drawn from the top-left corner unless Center (centred) or
// Stretch (scaled to the control). With AutoSize the control takes the
// picture's size when a picture is set.
class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent *AOwner);
  ~TImage() override;

  // The picture (owned by the image). Call SetPicture to replace it, or
  // PictureChanged after drawing into Picture() directly.
  const TBitmap *Picture() const { return FPicture.get(); }
  TBitmap *Picture() { return FPicture.get(); }
  void SetPicture(const TBitmap &Value);
  void PictureChanged();

  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

protected:
  void Paint() override;

private:
  std::unique_ptr<TBitmap> FPicture;
  bool FCenter = false;
  bool FStretch = false;
  bool FAutoSize = false;
};

} // namespace lp

#include "HeaderEnd.h"
