// The image list: fixed image size, GetBitmap and its failures, a glyph
// taken from it shown on a speed button, and icons on a screen of a higher
// device pixel ratio.
#include "ImageList.h"
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "SpeedButton.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace lp;

namespace {

TEST(ImageList, GetBitmapSizesAndCopies) {
  TImageList list(nullptr);
  list.SetSize(16, 15);
  list.SetBkColor(clWhite);
  QImage strip(48, 15, QImage::Format_RGB32);
  strip.fill(Qt::white);
  strip.setPixel(16 + 3, 4, qRgb(0, 0, 255)); // image 1 only
  TBitmap source;
  source.SetImage(strip);
  EXPECT_EQ(list.Add(&source), 0);
  EXPECT_EQ(list.Count(), 3) << "a strip holds Width-wide images side by side";

  TBitmap bitmap;
  bitmap.SetSize(40, 40);
  list.GetBitmap(1, &bitmap);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 15);
  EXPECT_EQ(bitmap.Image().pixelColor(3, 4), QColor(Qt::blue));
  list.GetBitmap(0, &bitmap);
  EXPECT_EQ(bitmap.Image().pixelColor(3, 4), QColor(Qt::white));
}

TEST(ImageList, AnIndexItDoesNotHoldFailsAndLeavesTheBitmap) {
  TImageList list(nullptr);
  TBitmap image;
  image.SetSize(16, 16);
  list.Add(&image);
  for (int index : {-1, 1, 16}) {
    TBitmap bitmap;
    bitmap.SetSize(3, 3);
    try {
      list.GetBitmap(index, &bitmap);
      ADD_FAILURE() << index << ": no error";
    } catch (const EListError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Image index %1 out of range").arg(index));
    }
    EXPECT_EQ(bitmap.Width(), 3) << index;
  }
}

TEST(ImageList, ImagesOfAnotherShapeAreRefused) {
  TImageList list(nullptr);
  for (QSize size : {QSize(15, 16), QSize(16, 17), QSize(40, 16)}) {
    TBitmap bitmap;
    bitmap.SetSize(size.width(), size.height());
    EXPECT_THROW(list.Add(&bitmap), EInvalidOperation) << size.width() << "x" << size.height();
  }
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, AGlyphFromTheListShowsOnAButton) {
  TApplication app;
  TForm *form = CreateForm<TForm>(nullptr);
  auto *list = new TImageList(form);
  list->SetBkColor(clWhite);
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter(&icon).fillRect(8, 8, 16, 16, Qt::green);
  list->AddImage(icon); // scaled to 16 x 16: green at 4..11
  TBitmap glyph;
  glyph.Canvas()->Brush()->SetStyle(bsSolid);
  list->GetBitmap(0, &glyph);
  auto *b = new TSpeedButton(form);
  b->SetParent(form);
  b->SetGlyph(&glyph);
  const QImage shot = b->grab().toImage();
  EXPECT_EQ(shot.pixelColor(3 + 8, 3 + 8), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(3 + 1, 3 + 1), ColorToQColor(clBtnFace));
  delete form;
}

// An icon with artwork of its own at two sizes: 16 pixels, a blue square in
// its middle; 32 pixels, a black and red checkerboard of single pixels in its
// middle, detail the small one cannot hold. Both leave a transparent border,
// so a glyph's bottom-left pixel is the list's background.
QIcon TwoSizeIcon() {
  QImage small(16, 16, QImage::Format_ARGB32);
  small.fill(Qt::transparent);
  QPainter(&small).fillRect(4, 4, 8, 8, Qt::blue);
  QImage large(32, 32, QImage::Format_ARGB32);
  large.fill(Qt::transparent);
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x)
      large.setPixel(x, y, (x + y) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 0));
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(small));
  icon.addPixmap(QPixmap::fromImage(large));
  return icon;
}

// Whether two pixels side by side at (X, Y) of Image differ: detail finer
// than a layer pixel where the image has a ratio of 2.
bool FineDetailAt(const QImage &Image, int X, int Y) {
  return Image.pixel(X, Y) != Image.pixel(X + 1, Y);
}

TEST(ImageList, AnIconIsDrawnAnewForAHigherPixelRatio) {
  TImageList list(nullptr);
  list.SetBkColor(clWhite);
  list.AddIcon(TwoSizeIcon());
  QImage picture(32, 32, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  QPainter(&picture).fillRect(8, 8, 16, 16, Qt::green);
  list.AddImage(picture);
  const struct {
    const char *Name;
    int Index;
    qreal Ratio;
    QSize Pixels; // of the bitmap's image
    QColor Centre;
    bool Fine; // detail finer than a layer pixel
  } cases[] = {
      {"icon at ratio 1: its own small artwork", 0, 1, {16, 16}, Qt::blue, false},
      {"icon at ratio 2: its large artwork, pixel for pixel", 0, 2, {32, 32}, Qt::black, true},
      {"picture at ratio 2: the list's image as it is", 1, 2, {16, 16}, Qt::green, false},
  };
  for (const auto &c : cases) {
    TBitmap bitmap;
    list.GetBitmap(c.Index, &bitmap, c.Ratio);
    EXPECT_EQ(bitmap.Width(), 16) << c.Name;
    EXPECT_EQ(bitmap.Height(), 16) << c.Name;
    const QImage &image = bitmap.Image();
    EXPECT_EQ(image.size(), c.Pixels) << c.Name;
    EXPECT_EQ(bitmap.DevicePixelRatio(), c.Pixels.width() / 16.0) << c.Name;
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.Centre) << c.Name;
    EXPECT_EQ(FineDetailAt(image, image.width() / 2, image.height() / 2), c.Fine) << c.Name;
    EXPECT_EQ(image.pixelColor(0, image.height() - 1), QColor(Qt::white)) << c.Name;
  }
}

TEST(ImageList, AGlyphOfRatioTwoShowsItsDetailOnAScreenOfRatioTwo) {
  TApplication app;
  TForm *form = CreateForm<TForm>(nullptr);
  TImageList list(nullptr);
  list.SetBkColor(clWhite);
  list.AddIcon(TwoSizeIcon());
  TBitmap glyph;
  glyph.Canvas()->Brush()->SetStyle(bsSolid);
  list.GetBitmap(0, &glyph, 2);
  auto *b = new TSpeedButton(form);
  b->SetParent(form);
  b->SetGlyph(&glyph);
  // The button drawn on a surface of ratio 2, as a scaled screen shows it:
  // the glyph's 16 x 16 layer pixels sit at (3, 3) as on any screen, and its
  // checkerboard keeps every one of its pixels.
  QImage shot(b->Width() * 2, b->Height() * 2, QImage::Format_ARGB32);
  shot.setDevicePixelRatio(2);
  shot.fill(Qt::white);
  b->render(&shot);
  const int x = (3 + 8) * 2, y = (3 + 8) * 2;
  EXPECT_EQ(shot.pixelColor(x, y), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(x + 1, y), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(x, y + 1), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(3 * 2 + 1, 3 * 2 + 1), ColorToQColor(clBtnFace)) << "border";
  delete form;
}

TEST(ImageList, ABitmapOfRatioTwoMeasuresAndReadsInLayerPixels) {
  QImage pixels(32, 20, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  pixels.setPixel(10, 6, qRgb(255, 0, 0));
  pixels.setDevicePixelRatio(2);
  TBitmap bitmap;
  bitmap.SetImage(pixels);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 10);
  // The canvas draws in layer pixels: one of them covers 2 x 2 of the image.
  bitmap.Canvas()->Brush()->SetColor(clLime);
  bitmap.Canvas()->FillRect(Rect(1, 1, 2, 2));
  EXPECT_EQ(bitmap.Canvas()->Pixel(1, 1), clLime);
  EXPECT_EQ(bitmap.Canvas()->Pixel(5, 3), clRed);
  EXPECT_EQ(bitmap.Canvas()->Pixel(15, 9), clWhite);
  EXPECT_EQ(bitmap.Canvas()->Pixel(16, 9), -1) << "outside";
  const QImage &image = bitmap.Image();
  for (QPoint at : {QPoint(2, 2), QPoint(3, 3)}) EXPECT_EQ(image.pixelColor(at), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
  TBitmap copy;
  copy.Assign(bitmap);
  EXPECT_EQ(copy.DevicePixelRatio(), 2);
  bitmap.SetSize(8, 8);
  EXPECT_EQ(bitmap.DevicePixelRatio(), 1);
  EXPECT_EQ(bitmap.Image().size(), QSize(8, 8));
}

} // namespace
