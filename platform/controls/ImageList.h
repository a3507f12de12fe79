// TImageList: a list of same-sized images that controls take their glyphs
// from by index.
#pragma once

#include "HeaderBegin.h"

#include "Graphics.h"

#include <QIcon>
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
  // Appends an icon, drawn at the list's size as AddImage draws a picture;
  // the list keeps the icon too, so a screen of a higher device pixel ratio
  // gets it drawn anew with that many more pixels (GetBitmap, Draw) rather
  // than the list's image enlarged. A null icon adds a blank image. Returns
  // its index.
  int AddIcon(const QIcon &Icon);
  void Clear();

  // Sizes Image to Width x Height, fills it with BkColor (or, for clNone, the
  // bitmap canvas's brush colour) and draws image Index into it. With a
  // DevicePixelRatio above 1, an image added as an icon is drawn with that
  // many pixels per layer pixel and the bitmap takes the ratio (for a screen
  // that shows them); any other image stays at ratio 1. An index the list
  // does not hold throws EListError "Image index %d out of range"; the bitmap
  // is then left as it was.
  void GetBitmap(int Index, TBitmap *Image, qreal DevicePixelRatio = 1) const;
  // Draws image Index with its top-left corner at (X, Y) on a canvas that is
  // drawing, an icon at the pixel ratio of the canvas's surface. A bad index
  // draws nothing.
  void Draw(TCanvas *Canvas, int X, int Y, int Index) const;

private:
  void CheckShape(const QImage &Image) const;
  int Append(const QImage &Strip);
  // A picture drawn into one cell of the list's size, Ratio pixels per layer
  // pixel, aspect kept and centred; transparent where there is none.
  QImage Cell(const QImage &Picture, qreal Ratio) const;
  // Image Index at Ratio: its icon drawn anew where it has one and Ratio is
  // above 1, else the stored image.
  QImage ImageAt(int Index, qreal Ratio) const;

  int FWidth = 16;
  int FHeight = 16;
  TColor FBkColor = clNone;
  TColor FBlendColor = clNone;
  // Each image Width x Height, with alpha for its transparent pixels.
  std::vector<QImage> FImages;
  // Beside each image the icon it came from (null for the others); kept
  // only as long as the images.
  std::vector<QIcon> FIcons;
};

} // namespace lp

#include "HeaderEnd.h"
