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
  FImages.clear();
}

void TImageList::CheckShape(const QImage &Image) const {
  if (Image.isNull() || Image.height() != FHeight || Image.width() % FWidth != 0)
    throw EInvalidOperation(QStringLiteral("Invalid image size"));
}

int TImageList::Append(const QImage &Strip) {
  const int first = Count();
  for (int x = 0; x < Strip.width(); x += FWidth)
    FImages.push_back(Strip.copy(x, 0, FWidth, FHeight));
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
    auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  return Append(strip);
}

int TImageList::AddImage(const QImage &Image) {
  QImage cell(FWidth, FHeight, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  if (!Image.isNull()) {
    const QImage scaled =
        Image.scaled(FWidth, FHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&cell);
    p.drawImage((FWidth - scaled.width()) / 2, (FHeight - scaled.height()) / 2, scaled);
  }
  FImages.push_back(cell);
  return Count() - 1;
}

void TImageList::GetBitmap(int Index, TBitmap *Image) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("Image index %1 out of range").arg(Index));
  if (!Image) return;
  TCanvas *canvas = Image->Canvas();
  const TColor back = FBkColor != clNone ? FBkColor : canvas->Brush()->Color();
  QImage target(FWidth, FHeight, QImage::Format_RGB32);
  target.fill(ColorToQColor(back));
  {
    QPainter p(&target);
    p.drawImage(0, 0, FImages[static_cast<size_t>(Index)]);
  }
  Image->SetImage(target);
}

void TImageList::Draw(TCanvas *Canvas, int X, int Y, int Index) const {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  QPainter *p = Canvas->ActivePainter();
  if (!p) return;
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (FBkColor != clNone) p->fillRect(X, Y, FWidth, FHeight, ColorToQColor(FBkColor));
  p->drawImage(X, Y, FImages[static_cast<size_t>(Index)]);
  p->restore();
}

} // namespace lp
