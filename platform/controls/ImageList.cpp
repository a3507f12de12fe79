/*
 * Keeps a list of equally sized images and draws them on canvases or copies them into bitmaps.
 * FImages and FIcons run in parallel: each add appends to both, with a null icon for images that
 * did not come from one. Strips are cut into cells, while single images and icons are scaled to
 * fit a cell. Drawing goes through ImageAt, which renders a kept icon afresh for high pixel
 * ratios.
 */
#include "ImageList.h"

#include <QPainter>

namespace lp {

TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

void TImageList::SetSize(int AWidth, int AHeight) {
  if (AWidth < 1 || AHeight < 1) throw EInvalidOperation(QStringLiteral("Invalid image size"));
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  // Stored images have the old size, so a change of size empties the list.
  Clear();
}

void TImageList::Clear() {
  FImages.clear();
  FIcons.clear();
}

void TImageList::CheckShape(const QImage &Image) const {
  if (Image.isNull() || Image.height() != FHeight || Image.width() % FWidth != 0)
    throw EInvalidOperation(QStringLiteral("Invalid image size"));
}

int TImageList::Append(const QImage &Strip) {
  const int first = Count();
  // CheckShape has made the width a multiple of FWidth: a strip 48 wide with 16-pixel images adds
  // three, and the index of the first is returned.
  for (int x = 0; x < Strip.width(); x += FWidth) {
    FImages.push_back(Strip.copy(x, 0, FWidth, FHeight));
    FIcons.emplace_back();
  }
  return first;
}

int TImageList::Add(const TBitmap *Image, const TBitmap *Mask) {
  if (!Image) throw EInvalidOperation(QStringLiteral("Invalid image size"));
  CheckShape(Image->Image());
  QImage strip = Image->Image().convertToFormat(QImage::Format_ARGB32);
  if (Mask && !Mask->Empty()) {
    const QImage &mask = Mask->Image();
    if (mask.size() != strip.size()) throw EInvalidOperation(QStringLiteral("Invalid image size"));
    for (int y = 0; y < strip.height(); ++y)
      for (int x = 0; x < strip.width(); ++x)
        if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) strip.setPixel(x, y, 0);
  }
  return Append(strip);
}

int TImageList::AddMasked(const TBitmap *Image, TColor MaskColor) {
  if (!Image) throw EInvalidOperation(QStringLiteral("Invalid image size"));
  CheckShape(Image->Image());
  QImage strip = Image->Image().convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ColorToQColor(MaskColor).rgb() & 0xFFFFFF;
  for (int y = 0; y < strip.height(); ++y) {
    // The cast to QRgb needs 32-bit pixels, which the conversion to ARGB32 above provides.
    auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return Append(strip);
}

QImage TImageList::Cell(const QImage &Picture, qreal Ratio) const {
  const int w = qRound(FWidth * Ratio), h = qRound(FHeight * Ratio);
  QImage cell(w, h, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  if (!Picture.isNull()) {
    QImage source = Picture;
    source.setDevicePixelRatio(1);
    // Keeps the proportions and centres the result. For 16 x 16 at ratio 1.5 the cell is 24 x 24
    // pixels, and a 48 x 24 picture becomes 24 x 12, drawn at y = 6.
    const QImage scaled = source.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&cell);
    p.drawImage((w - scaled.width()) / 2, (h - scaled.height()) / 2, scaled);
  }
  // Set only after painting, because the painter above works in plain pixels and would scale its
  // coordinates by the ratio.
  cell.setDevicePixelRatio(Ratio);
  return cell;
}

int TImageList::AddImage(const QImage &Image) {
  FImages.push_back(Cell(Image, 1));
  FIcons.emplace_back();
  return Count() - 1;
}

int TImageList::AddIcon(const QIcon &Icon) {
  FImages.push_back(
      Cell(Icon.isNull() ? QImage() : Icon.pixmap(QSize(FWidth, FHeight), 1.0).toImage(), 1));
  FIcons.push_back(Icon);
  return Count() - 1;
}

QImage TImageList::ImageAt(int Index, qreal Ratio) const {
  // Does no range check; GetBitmap and Draw check the index before calling.
  const auto i = static_cast<size_t>(Index);
  const QIcon &icon = FIcons[i];
  if (Ratio <= 1 || icon.isNull()) return FImages[i];
  // The icon at the ratio, from the theme's larger or scalable artwork rather
  // than the list's image blown up. It is asked for the whole size in
  // pixels, so the theme picks artwork at least that big and Qt scales it
  // down (asked with the ratio, Qt 6.4 gave a smaller one).
  const QSize pixels(qRound(FWidth * Ratio), qRound(FHeight * Ratio));
  return Cell(icon.pixmap(pixels, 1.0).toImage(), Ratio);
}

void TImageList::GetBitmap(int Index, TBitmap *Image, qreal DevicePixelRatio) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("Image index %1 out of range").arg(Index));
  if (!Image) return;
  TCanvas *canvas = Image->Canvas();
  // Read before SetImage replaces the bitmap's contents; the brush colour serves as background
  // when FBkColor is clNone.
  const TColor back = FBkColor != clNone ? FBkColor : canvas->Brush()->Color();
  const QImage image = ImageAt(Index, DevicePixelRatio);
  QImage target(image.size(), QImage::Format_RGB32);
  target.fill(ColorToQColor(back));
  {
    QPainter p(&target);
    QImage pixels = image;
    // With a ratio of 1 the pixels are copied one to one; the real ratio goes onto the target
    // afterwards.
    pixels.setDevicePixelRatio(1);
    p.drawImage(0, 0, pixels);
  }
  target.setDevicePixelRatio(image.devicePixelRatio());
  Image->SetImage(target);
}

void TImageList::Draw(TCanvas *Canvas, int X, int Y, int Index) const {
  // Unlike GetBitmap, a bad index here draws nothing instead of throwing.
  if (!Canvas || Index < 0 || Index >= Count()) return;
  QPainter *p = Canvas->ActivePainter();
  if (!p) return;
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FBkColor != clNone) p->fillRect(X, Y, FWidth, FHeight, ColorToQColor(FBkColor));
  const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1;
  // An icon image carries the device's ratio, so it still covers FWidth x FHeight in canvas
  // coordinates while using the finer pixels.
  p->drawImage(X, Y, ImageAt(Index, ratio));
  p->restore();
}

} // namespace lp
