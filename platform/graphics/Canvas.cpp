/*
 * Implements drawing with a pen, brush and font on top of QPainter, the bitmap that can be drawn
 * on, and text layout with DT_ flags. The canvas borrows its painter between BeginPaint and
 * EndPaint; drawing calls first give RequirePainter the chance to open one and do no drawing if
 * FPainter is still null. Pen, brush and font live in the canvas and are applied to the painter at
 * the call that needs them, so they survive a change of painter. A bitmap's canvas holds an open
 * painter on its image, which has to be closed before the pixels are read or replaced.
 */
#include "Graphics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace lp {

namespace {
QRect ToQRect(const TRect &r) {
  // Right and Bottom are exclusive, so the rectangle is built from its size: Left 2 and Right 5
  // cover columns 2, 3 and 4.
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style) {
  switch (style) {
  case bsSolid:
    return Qt::SolidPattern;
  case bsClear:
    return Qt::NoBrush;
  case bsHorizontal:
    return Qt::HorPattern;
  case bsVertical:
    return Qt::VerPattern;
  // bsFDiagonal lines fall from left to right and bsBDiagonal lines rise;
  // Qt's FDiagPattern and BDiagPattern draw exactly that (graphics_test checks
  // the pixels).
  case bsFDiagonal:
    return Qt::FDiagPattern;
  case bsBDiagonal:
    return Qt::BDiagPattern;
  case bsCross:
    return Qt::CrossPattern;
  case bsDiagCross:
    return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}
} // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::BeginPaint(QPainter *Painter) {
  FPainter = Painter;
  // Brush patterns start at the canvas origin, so that hatched areas filled separately join
  // without a seam.
  if (FPainter) FPainter->setBrushOrigin(0, 0);
}

void TCanvas::EndPaint() {
  // Just forgets the painter; ending it is left to whoever began it.
  FPainter = nullptr;
}

// Needs a painter, which the callers check. It may leave a raster operation set on the painter, so
// a caller puts the mode back to SourceOver once it has drawn.
void TCanvas::ApplyPen() {
  QPainter &p = *FPainter;
  if (FPen.Style() == psClear) {
    p.setPen(Qt::NoPen);
  } else {
    QPen pen(ColorToQColor(FPen.Color()));
    // Width 0 is Qt's cosmetic pen, which stays one device pixel wide under any scaling.
    pen.setWidth(FPen.Width() <= 1 ? 0 : FPen.Width());
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (FPen.Style()) {
    case psDash:
      pen.setStyle(Qt::DashLine);
      break;
    case psDot:
      pen.setStyle(Qt::DotLine);
      break;
    case psDashDot:
      pen.setStyle(Qt::DashDotLine);
      break;
    case psDashDotDot:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      pen.setStyle(Qt::SolidLine);
      break;
    }
    p.setPen(pen);
  }
  switch (FPen.Mode()) {
  case pmCopy:
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    break;
  case pmNot:
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    break;
  case pmXor:
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    break;
  }
}

void TCanvas::ApplyBrush() {
  FPainter->setBrush(QBrush(ColorToQColor(FBrush.Color()), QtBrushStyle(FBrush.Style())));
}

void TCanvas::FillRect(const TRect &Rect) {
  RequirePainter();
  // A clear brush fills nothing; the other styles replace what is below or lay their pattern over
  // it.
  if (!FPainter || FBrush.Style() == bsClear) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->fillRect(ToQRect(Rect),
                     QBrush(ColorToQColor(FBrush.Color()), QtBrushStyle(FBrush.Style())));
}

void TCanvas::FrameRect(const TRect &Rect) {
  RequirePainter();
  if (!FPainter || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  // The frame takes the brush's colour, whatever its style, and ignores the pen.
  const QColor c = ColorToQColor(FBrush.Color());
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->fillRect(QRect(Rect.Left, Rect.Top, Rect.Width(), 1), c);
  FPainter->fillRect(QRect(Rect.Left, Rect.Bottom - 1, Rect.Width(), 1), c);
  FPainter->fillRect(QRect(Rect.Left, Rect.Top, 1, Rect.Height()), c);
  FPainter->fillRect(QRect(Rect.Right - 1, Rect.Top, 1, Rect.Height()), c);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  RequirePainter();
  if (!FPainter) return;
  // The interior is filled separately and before the outline: it is painted normally, while the
  // outline follows the pen's mode and must lie on top.
  if (FBrush.Style() != bsClear) {
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(QRect(X1, Y1, X2 - X1, Y2 - Y1),
                       QBrush(ColorToQColor(FBrush.Color()), QtBrushStyle(FBrush.Style())));
  }
  if (FPen.Style() == psClear) return;
  ApplyPen();
  FPainter->setBrush(Qt::NoBrush);
  const int w = FPen.Width() < 1 ? 1 : FPen.Width();
  // The outline lies inside (X1, Y1)-(X2, Y2), X2 and Y2 exclusive like every
  // rectangle here, so a frame drawn at a control's bounds stays within them.
  const qreal half = w / 2.0;
  // Qt centres a stroke on its path, so the path moves in by half the width. From 0 to 10 with
  // width 2 it runs from 1 to 9 and the stroke covers 0 to 10; with width 1 it runs from 0.5 to
  // 9.5.
  FPainter->drawRect(QRectF(X1 + half, Y1 + half, X2 - X1 - w, Y2 - Y1 - w));
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  RequirePainter();
  if (!FPainter) return;
  ApplyPen();
  ApplyBrush();
  // Interior and outline are drawn in one go, so the pen's mode applies to both, unlike in
  // Rectangle. The size is one less because a one-pixel outline adds a pixel: from 0 to 10 it ends
  // in column 9.
  FPainter->drawEllipse(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::MoveTo(int X, int Y) {
  FPenPos = TPoint{X, Y};
}

void TCanvas::LineTo(int X, int Y) {
  RequirePainter();
  if (FPainter && FPen.Style() != psClear) {
    ApplyPen();
    // A cosmetic line with flat caps leaves out its end point, as the
    // platform's lines do.
    FPainter->drawLine(QPoint(FPenPos.X, FPenPos.Y), QPoint(X, Y));
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  // The position moves even when nothing was drawn, so that a chain of lines continues correctly
  // with a clear pen or no painter.
  FPenPos = TPoint{X, Y};
}

void TCanvas::TextOut(int X, int Y, const String &Text) {
  RequirePainter();
  const QFontMetrics fm(FFont.Handle());
  const int width = fm.horizontalAdvance(Text);
  if (FPainter) {
    QPainter &p = *FPainter;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Just a solid brush paints a background, exactly as wide as the text's advance and one line
    // high.
    if (FBrush.Style() == bsSolid)
      p.fillRect(QRect(X, Y, width, fm.height()), ColorToQColor(FBrush.Color()));
    p.setFont(FFont.Handle());
    p.setPen(TextColor());
    // Y is the top of the text while Qt wants the baseline: Y = 10 with an ascent of 12 draws at
    // 22.
    p.drawText(QPoint(X, Y + fm.ascent()), Text);
  }
  // The pen ends behind the text, with or without a painter, so the next TextOut or LineTo can go
  // on from there.
  FPenPos = TPoint{X + width, Y};
}

void TCanvas::TextRect(const TRect &Rect, int X, int Y, const String &Text) {
  RequirePainter();
  if (!FPainter) return;
  QPainter &p = *FPainter;
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Narrows a clip already in force instead of replacing it; the restore at the end brings the
  // former one back.
  p.setClipRect(ToQRect(Rect), Qt::IntersectClip);
  if (FBrush.Style() != bsClear) p.fillRect(ToQRect(Rect), ColorToQColor(FBrush.Color()));
  const QFontMetrics fm(FFont.Handle());
  p.setFont(FFont.Handle());
  // Every brush but a clear one filled the rectangle in its colour.
  p.setPen(FBrush.Style() == bsClear
               ? TextColor()
               : ReadableTextColor(ColorToQColor(FFont.Color()), ColorToQColor(FBrush.Color())));
  p.drawText(QPoint(X, Y + fm.ascent()), Text);
  p.restore();
}

// Picks the background the text will stand on: the solid brush that is painted behind it, else the
// backdrop if one is set. With neither known, the font's colour is used unchanged.
QColor TCanvas::TextColor() const {
  const QColor text = ColorToQColor(FFont.Color());
  if (FBrush.Style() == bsSolid) return ReadableTextColor(text, ColorToQColor(FBrush.Color()));
  if (FBackdrop != clNone) return ReadableTextColor(text, ColorToQColor(FBackdrop));
  return text;
}

int TCanvas::TextWidth(const String &Text) const {
  return QFontMetrics(FFont.Handle()).horizontalAdvance(Text);
}

int TCanvas::TextHeight(const String &) const {
  return QFontMetrics(FFont.Handle()).height();
}

void TCanvas::DrawFocusRect(const TRect &Rect) {
  RequirePainter();
  if (!FPainter || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  QPainter &p = *FPainter;
  p.save();
  // Every other pixel along the edges, inverted: the classic dotted focus
  // frame, which a second call erases.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::NoPen);
  // The colour does not matter, as this raster operation looks at the destination alone.
  const QColor any(Qt::white);
  const int right = Rect.Right - 1, bottom = Rect.Bottom - 1;
  // Each pixel of the frame at most once, so that a second call inverts it back.
  auto dot = [&](int x, int y) {
    // The parity counts from the rectangle's corner, so the pattern moves with it. For a rectangle
    // of 4 by 3 at the origin, the top and bottom rows get columns 0 and 2, and the middle row
    // gets column 3.
    if ((x - Rect.Left + y - Rect.Top) % 2 == 0) p.fillRect(QRect(x, y, 1, 1), any);
  };
  for (int x = Rect.Left; x <= right; ++x) {
    dot(x, Rect.Top);
    // In a frame one pixel high both edges are the same row; inverting it twice would leave
    // nothing visible. The test on right does the same for a frame one pixel wide.
    if (bottom != Rect.Top) dot(x, bottom);
  }
  // The corners belong to the horizontal edges, so the vertical ones leave out the first and last
  // row.
  for (int y = Rect.Top + 1; y < bottom; ++y) {
    dot(Rect.Left, y);
    if (right != Rect.Left) dot(right, y);
  }
  p.restore();
}

void TCanvas::Draw(int X, int Y, const TBitmap *Graphic) {
  RequirePainter();
  // A missing or empty bitmap draws nothing.
  if (!FPainter || !Graphic || Graphic->Empty()) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->drawImage(QPoint(X, Y), Graphic->Image());
}

void TCanvas::StretchDraw(const TRect &Rect, const TBitmap *Graphic) {
  RequirePainter();
  if (!FPainter || !Graphic || Graphic->Empty()) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Scales the whole image to the rectangle, whatever its proportions.
  FPainter->drawImage(ToQRect(Rect), Graphic->Image());
}

TColor TCanvas::Pixel(int X, int Y) const {
  // Opens no painter itself. The result is -1 without an open painter, on a device that is not a
  // QImage, and for a point outside the image.
  if (!FPainter) return -1;
  auto *image = dynamic_cast<QImage *>(FPainter->device());
  if (!image) return -1;
  // A bitmap of a higher pixel ratio: the first of the image's pixels that
  // the layer pixel covers.
  const qreal ratio = image->devicePixelRatio();
  // With a ratio of 1.5, X = 3 gives 4.5 and reads image column 4.
  const QPoint at(qFloor(X * ratio), qFloor(Y * ratio));
  if (X < 0 || Y < 0 || !image->rect().contains(at)) return -1;
  return QColorToColor(image->pixelColor(at));
}

// The bitmap's canvas opens a painter on the image at the first drawing call
// and closes it whenever the pixels are read or replaced.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap *owner) : FOwner(owner) {}
  ~TBitmapCanvas() override { Close(); }
  // Can be called repeatedly. The canvas lets go of the painter before it ends, so FPainter does
  // not point to an inactive one, and the next drawing call opens it again.
  void Close() {
    if (FActive.isActive()) {
      EndPaint();
      FActive.end();
    }
  }

protected:
  void RequirePainter() override {
    // An empty bitmap gets no painter, and the drawing calls then stop at their own test of
    // FPainter.
    if (FActive.isActive() || FOwner->FImage.isNull()) return;
    FActive.begin(&FOwner->FImage);
    BeginPaint(&FActive);
  }

private:
  TBitmap *FOwner;
  QPainter FActive;
};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;

int TBitmap::Width() const {
  // The logical size, not the pixel count: 150 pixels at a ratio of 1.5 are 100 wide.
  return qRound(FImage.deviceIndependentSize().width());
}
int TBitmap::Height() const {
  return qRound(FImage.deviceIndependentSize().height());
}
bool TBitmap::Empty() const {
  return FImage.isNull();
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  // The open painter works on the image about to be replaced, so it must end first.
  if (FCanvas) FCanvas->Close();
  // One dimension of zero or less is enough to empty the bitmap.
  if (AWidth <= 0 || AHeight <= 0) {
    FImage = QImage();
    return;
  }
  QImage next(AWidth, AHeight, QImage::Format_RGB32);
  // Area gained by growing is white; the old picture stays at the top left and is cut off when the
  // bitmap shrinks.
  next.fill(Qt::white);
  if (!FImage.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, FImage);
  }
  FImage = next;
}

void TBitmap::LoadFromFile(const String &FileName) {
  // Loaded into a local image first, so a failure throws with the present picture and its canvas
  // untouched.
  QImage loaded;
  if (!loaded.load(FileName))
    throw EInvalidGraphic(QStringLiteral("Cannot load picture file %1").arg(FileName));
  if (FCanvas) FCanvas->Close();
  FImage = loaded.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::SaveToFile(const String &FileName) const {
  // Image() ends any drawing in progress before the pixels are written. An empty bitmap cannot be
  // saved and throws as well.
  if (!Image().save(FileName))
    throw EInvalidGraphic(QStringLiteral("Cannot write picture file %1").arg(FileName));
}

void TBitmap::Assign(const TBitmap &Source) {
  SetImage(Source.Image());
}

TCanvas *TBitmap::Canvas() {
  // Created at the first request and owned by the bitmap; later calls return the same canvas with
  // its pen, brush and font.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

const QImage &TBitmap::Image() const {
  // Reading ends the painter even on a const bitmap, so the image holds everything drawn so far.
  if (FCanvas) FCanvas->Close();
  return FImage;
}

void TBitmap::SetImage(const QImage &Value) {
  if (FCanvas) FCanvas->Close();
  FImage = Value.isNull() ? QImage() : Value.convertToFormat(QImage::Format_RGB32);
  // Width and Height divide by this ratio, so it has to match the source for the logical size to
  // carry over.
  if (!FImage.isNull()) FImage.setDevicePixelRatio(Value.devicePixelRatio());
}

namespace {
// The text as shown with access-key prefixes: "&&" is one "&", a lone "&" goes.
QString StripPrefix(const QString &Line) {
  QString shown;
  shown.reserve(Line.size());
  for (qsizetype i = 0; i < Line.size(); ++i) {
    // The increment steps over the ampersand and the character after it is copied unseen, so in
    // "A&&B" the second ampersand survives and the result is "A&B". "Sa&ve" gives "Save", and an
    // ampersand at the very end is dropped.
    if (Line[i] == QLatin1Char('&') && ++i == Line.size()) break;
    shown += Line[i];
  }
  return shown;
}
} // namespace

// Lays out Text in Rect and returns the height of its bounding box, whether or not anything is
// drawn. With DT_CALCRECT it draws nothing and instead sets Right and Bottom to fit the text,
// leaving Left and Top alone.
int DrawText(TCanvas *Canvas, const String &Text, TRect &Rect, unsigned Flags) {
  int qtFlags = 0;
  if (Flags & DT_CENTER)
    qtFlags |= Qt::AlignHCenter;
  else if (Flags & DT_RIGHT)
    qtFlags |= Qt::AlignRight;
  else
    qtFlags |= Qt::AlignLeft;
  // Vertical centring and bottom alignment count for single-line text alone; otherwise the text
  // starts at the top.
  if (Flags & DT_SINGLELINE) {
    if (Flags & DT_VCENTER)
      qtFlags |= Qt::AlignVCenter;
    else if (Flags & DT_BOTTOM)
      qtFlags |= Qt::AlignBottom;
    else
      qtFlags |= Qt::AlignTop;
  } else {
    qtFlags |= Qt::AlignTop;
  }
  if (Flags & DT_WORDBREAK) qtFlags |= Qt::TextWordWrap;
  if (Flags & DT_EXPANDTABS) qtFlags |= Qt::TextExpandTabs;
  if (Flags & DT_SINGLELINE) qtFlags |= Qt::TextSingleLine;
  if (!(Flags & DT_NOPREFIX)) qtFlags |= Qt::TextShowMnemonic;
  if (Flags & DT_NOCLIP) qtFlags |= Qt::TextDontClip;

  const QFontMetrics fm(Canvas->Font()->Handle());
  const QRect area = ToQRect(Rect);
  const QRect bounds = fm.boundingRect(area, qtFlags, Text);
  if (Flags & DT_CALCRECT) {
    // Unwrapped text measures by its advance, as TextWidth does; the bounding
    // box rounds glyph overhang up and would disagree by a pixel.
    int width = bounds.width();
    if (!(Flags & DT_WORDBREAK)) {
      width = 0;
      // The widest line decides, measured without its access-key marks unless DT_NOPREFIX shows
      // them literally.
      for (const QString &line : Text.split(QLatin1Char('\n')))
        width =
            std::max(width, fm.horizontalAdvance(Flags & DT_NOPREFIX ? line : StripPrefix(line)));
    }
    Rect.Right = Rect.Left + width;
    Rect.Bottom = Rect.Top + bounds.height();
    return bounds.height();
  }
  QPainter *p = Canvas->ActivePainter();
  if (!p) return bounds.height();
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!(Flags & DT_NOCLIP)) p->setClipRect(area, Qt::IntersectClip);
  // Fills just the box around the text, where TextRect fills its whole rectangle.
  if (Canvas->Brush()->Style() == bsSolid)
    p->fillRect(bounds, ColorToQColor(Canvas->Brush()->Color()));
  p->setFont(Canvas->Font()->Handle());
  p->setPen(Canvas->TextColor());
  p->drawText(area, qtFlags, Text);
  p->restore();
  return bounds.height();
}

} // namespace lp
