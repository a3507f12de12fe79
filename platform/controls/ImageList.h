// TImageList: a list of same-sized images that controls take their glyphs
// from by index.
#pragma once

#include "HeaderBegin.h"

#include "Graphics.h"

#include <QImage>
#include <vector>

namespace lp {

// Images of one fixed size (Width x Height, 16 x 16 unless set), indexed from
// 0. Not visual itself; an owner (usually the form) destroys it, and controls
// only refer to it.
class TImageList : public TComponent {
public:
  explicit TImageList(TComponent *AOwner);
  ~TImageList() override;

  // The size of every image. Setting a different size (at least 1) removes
  // every image; a size below 1 throws EInvalidOperation "Invalid image size"
  // and changes nothing.
  int Width() const { return FWidth; }
  void SetWidth(int Value) { SetSize(Value, FHeight); }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { SetSize(FWidth, Value); }
  void SetSize(int AWidth, int AHeight);

  // The colour behind the images when they are drawn or copied out; clNone
  // (the default) lets the destination show through their transparent parts.
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor Value) { FBkColor = Value; }
  // Kept for the stored form description; drawing does not blend.
  TColor BlendColor() const { return FBlendColor; }
  void SetBlendColor(TColor Value) { FBlendColor = Value; }

  int Count() const { return static_cast<int>(FImages.size()); }

  // Appends the images of Image: a bitmap Height high whose width is a whole
  // multiple of Width holds that many images side by side. Mask (may be
  // null; else of Image's size) marks transparent pixels white. Returns the
  // index of the first image added. A bitmap of another shape throws
  // EInvalidOperation "Invalid image size" and adds nothing.
  int Add(const TBitmap *Image, const TBitmap *Mask = nullptr);
  // As Add, every pixel of MaskColor transparent.
  int AddMasked(const TBitmap *Image, TColor MaskColor);
  // Appends one picture with its own transparency (an icon), scaled to the
  // list's size, keeping its aspect ratio and centred. Returns its index.
  int AddImage(const QImage &Image);
  void Clear() { FImages.clear(); }

  // Sizes Image to Width x Height, fills it with BkColor (or, for clNone, the
  // bitmap canvas's brush colour) and draws image Index into it. An index the
  // list does not hold throws EListError "Image index %d out of range"; the
  // bitmap is then left as it was.
  void GetBitmap(int Index, TBitmap *Image) const;
  // Draws image Index with its top-left corner at (X, Y) on a canvas that is
  // drawing. A bad index draws nothing.
  void Draw(TCanvas *Canvas, int X, int Y, int Index) const;

private:
  void CheckShape(const QImage &Image) const;
  int Append(const QImage &Strip);

  int FWidth = 16;
  int FHeight = 16;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  // Each image Width x Height, with alpha for its transparent pixels.
  std::vector<QImage> FImages;
};

} // namespace lp

#include "HeaderEnd.h"
