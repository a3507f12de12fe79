// The image list: fixed image size, GetBitmap and its failures, and a glyph
// taken from it shown on a speed button.
#include "ImageList.h"
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "SpeedButton.h"

#include <QPainter>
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

} // namespace
