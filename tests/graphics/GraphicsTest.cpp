// Colours, brushes, fonts and the canvas, checked on the pixels of bitmaps.
#include "Graphics.h"
#include "GuiTestSupport.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Red and blue rows catch swapped channels in either direction of the conversion; silver reads the
// same both ways. A plain colour must also pass through ColorToRGB unchanged.
TEST(Color, NamedColoursAreBlueGreenRed) {
  const struct {
    const char *name;
    TColor color;
    QColor qt;
  } rows[] = {
      {"clRed", clRed, QColor(255, 0, 0)},         {"clBlue", clBlue, QColor(0, 0, 255)},
      {"clYellow", clYellow, QColor(255, 255, 0)}, {"clNavy", clNavy, QColor(0, 0, 128)},
      {"clTeal", clTeal, QColor(0, 128, 128)},     {"clSilver", clSilver, QColor(192, 192, 192)}};
  for (const auto &row : rows) {
    EXPECT_EQ(ColorToQColor(row.color), row.qt) << row.name;
    EXPECT_EQ(QColorToColor(row.qt), row.color) << row.name;
    EXPECT_EQ(ColorToRGB(row.color), row.color) << row.name;
  }
  // clNone stands for no colour, so it is checked by its alpha of 0 and takes no part in the round
  // trip above.
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
}

// Every palette role gets its own colour, so a system colour read from the wrong role shows up as
// a mismatch. Note the pairing: clWindowText follows the Text role and clMenuText follows
// WindowText, while clHighlight and clActiveCaption share Highlight.
TEST(Color, SystemColoursFollowTheApplicationPalette) {
  // The palette belongs to the whole application, so it is kept here and put back at the end. The
  // rows use EXPECT, which does not leave the test on a mismatch, so the restore is still reached.
  const QPalette saved = QGuiApplication::palette();
  QPalette p = saved;
  p.setColor(QPalette::Button, QColor(1, 2, 3));
  p.setColor(QPalette::Base, QColor(4, 5, 6));
  p.setColor(QPalette::Highlight, QColor(7, 8, 9));
  p.setColor(QPalette::HighlightedText, QColor(10, 11, 12));
  p.setColor(QPalette::Text, QColor(13, 14, 15));
  p.setColor(QPalette::WindowText, QColor(16, 17, 18));
  QGuiApplication::setPalette(p);
  const struct {
    const char *name;
    TColor color;
    QColor expected;
  } rows[] = {{"clBtnFace", clBtnFace, QColor(1, 2, 3)},
              {"clWindow", clWindow, QColor(4, 5, 6)},
              {"clHighlight", clHighlight, QColor(7, 8, 9)},
              {"clActiveCaption", clActiveCaption, QColor(7, 8, 9)},
              {"clHighlightText", clHighlightText, QColor(10, 11, 12)},
              {"clWindowText", clWindowText, QColor(13, 14, 15)},
              {"clMenuText", clMenuText, QColor(16, 17, 18)}};
  for (const auto &row : rows) EXPECT_EQ(ColorToQColor(row.color), row.expected) << row.name;
  QGuiApplication::setPalette(saved);
}

// Each row applies its steps to a fresh brush (colour clWhite, bsSolid).
TEST(Brush, ColourAndClearStyleAreCoupled) {
  // One brush call: value holds a TColor when isColor is true and otherwise a TBrushStyle stored
  // as an int.
  struct Step {
    bool isColor;
    int value;
  };
  const struct {
    const char *name;
    std::vector<Step> steps;
    TColor color;
    TBrushStyle style;
  } rows[] = {
      {"clear sets white", {{true, clRed}, {false, bsClear}}, clWhite, bsClear},
      {"colour turns clear solid", {{false, bsClear}, {true, clRed}}, clRed, bsSolid},
      {"colour keeps a hatch", {{false, bsCross}, {true, clRed}}, clRed, bsCross},
      {"colour then clear: white", {{true, clBlue}, {false, bsClear}}, clWhite, bsClear},
      {"hatch keeps the colour", {{true, clBlue}, {false, bsDiagCross}}, clBlue, bsDiagCross},
      {"same colour on clear is solid", {{false, bsClear}, {true, clWhite}}, clWhite, bsSolid},
  };
  // Steps run in order on a new brush. The last row needs care: bsClear has already made the
  // colour white, so setting clWhite changes no colour and yet must turn the style solid. A setter
  // that returned early on an equal colour would fail it.
  for (const auto &row : rows) {
    TBrush brush;
    for (const Step &s : row.steps)
      s.isColor ? brush.SetColor(s.value) : brush.SetStyle(static_cast<TBrushStyle>(s.value));
    EXPECT_EQ(brush.Color(), row.color) << row.name;
    EXPECT_EQ(brush.Style(), row.style) << row.name;
  }
}

TEST(Brush, ChangesAreReported) {
  TBrush brush;
  int changes = 0;
  // Counts reports: white on a new brush gives none, red gives one, and bsClear gives one although
  // it changes the style and also turns red into white. The total is 2.
  brush.OnChange = [&](TObject *) { ++changes; };
  brush.SetColor(clWhite); // unchanged
  brush.SetColor(clRed);
  brush.SetStyle(bsClear); // style and colour: one report
  EXPECT_EQ(changes, 2);
}

// The expected numbers fit 96 pixels per inch: 12 points are 12 * 96 / 72 = 16 pixels, and 11
// pixels are 8.25 points, read back as 8. A negative height is the character size, so -13 becomes
// a pixel size of 13.
TEST(Font, HeightsAndNames) {
  TFont font;
  EXPECT_EQ(font.Height(), -11);
  EXPECT_EQ(font.Size(), 8);
  EXPECT_EQ(font.Handle().pixelSize(), 11);
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -16);
  font.SetHeight(-13);
  EXPECT_EQ(font.Handle().pixelSize(), 13);
  font.SetStyle(fsBold | fsUnderline);
  EXPECT_TRUE(font.Handle().bold());
  EXPECT_TRUE(font.Handle().underline());
  EXPECT_FALSE(font.Handle().italic());
  font.SetName("Arial");
  // QFontInfo reports the family actually resolved, not the one asked for, so this depends on the
  // substitute font being installed where the test runs.
  EXPECT_EQ(QFontInfo(font.Handle()).family(), "Liberation Sans");
  font.SetHeight(20); // a positive height is the whole cell
  EXPECT_LE(QFontMetrics(font.Handle()).height(), 20);
  // The lower bound keeps a far too small font from passing the check above.
  EXPECT_GT(QFontMetrics(font.Handle()).height(), 14);
}

// A white bitmap with a canvas drawing on it.
struct Surface {
  explicit Surface(int w = 40, int h = 30) { Bitmap.SetSize(w, h); }
  // The canvas is owned by the bitmap, so the pointer must not outlive this Surface.
  TCanvas *Canvas() { return Bitmap.Canvas(); }
  QColor At(int x, int y) { return Bitmap.Image().pixelColor(x, y); }
  TBitmap Bitmap;
};

TEST(Canvas, TextOutIsOpaqueOnlyForASolidBrush) {
  const struct {
    const char *name;
    TBrushStyle style;
    bool opaque;
  } rows[] = {{"solid", bsSolid, true},
              {"clear", bsClear, false},
              {"cross", bsCross, false},
              {"vertical", bsVertical, false}};
  for (const auto &row : rows) {
    Surface s;
    TCanvas *c = s.Canvas();
    c->Brush()->SetColor(clYellow);
    c->Brush()->SetStyle(row.style);
    c->Font()->SetColor(clBlack);
    // A text of blanks: only the background could change pixels.
    c->TextOut(5, 5, "    ");
    const int w = c->TextWidth("    "), h = c->TextHeight("    ");
    // The points probed below are worked out from this width; an empty or tiny measure would make
    // them meaningless, so the test stops here.
    ASSERT_GT(w, 4);
    const QColor inside = s.At(5 + w / 2, 5 + h / 2);
    EXPECT_EQ(inside, row.opaque ? QColor(Qt::yellow) : QColor(Qt::white)) << row.name;
    EXPECT_EQ(s.At(5 + w + 1, 5), QColor(Qt::white)) << row.name << ": beyond the text";
    // The pen moves right by the text's width and stays on the same line, whether or not a
    // background was painted.
    EXPECT_EQ(c->PenPos(), Point(5 + w, 5)) << row.name;
  }
}

TEST(Canvas, TextRectClipsAndFillsForEveryStyleButClear) {
  Surface s;
  TCanvas *c = s.Canvas();
  c->Brush()->SetColor(clBlue);
  c->Font()->SetColor(clRed);
  // The text starts at x 0, left of the rectangle, and eight letters run past its right side, so
  // clipping is tested on both sides. Right and bottom are exclusive: columns 10 to 13 and rows 10
  // to 29 are filled, hence the probe at (13, 29).
  c->TextRect(Rect(10, 10, 14, 30), 0, 10, "WWWWWWWW");
  EXPECT_EQ(s.At(10, 10), QColor(Qt::blue));
  EXPECT_EQ(s.At(13, 29), QColor(Qt::blue));
  for (int x = 0; x < 40; ++x) {
    if (x < 10 || x >= 14) {
      EXPECT_EQ(s.At(x, 20), QColor(Qt::white)) << "x " << x;
    }
  }
  Surface t;
  t.Canvas()->Brush()->SetStyle(bsClear);
  t.Canvas()->TextRect(Rect(10, 10, 14, 30), 10, 10, "    ");
  EXPECT_EQ(t.At(11, 15), QColor(Qt::white));
}

// The set pixels of one 8 x 8 hatch tile drawn in black on white.
std::vector<QPoint> HatchPixels(TBrushStyle style, TRect fill) {
  // FILL must cover the tile from (8, 8) to (15, 15) that is read back. The points are in surface
  // coordinates and row by row, so two results can be compared directly as vectors.
  Surface s(32, 32);
  s.Canvas()->Brush()->SetColor(clBlack);
  s.Canvas()->Brush()->SetStyle(style);
  s.Canvas()->FillRect(fill);
  std::vector<QPoint> set;
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x)
      if (s.At(x, y) == QColor(Qt::black)) set.emplace_back(x, y);
  return set;
}

TEST(Canvas, HatchDirections) {
  const struct {
    const char *name;
    TBrushStyle style;
    int dx, dy; // the neighbour that continues each line
  } rows[] = {{"bsHorizontal", bsHorizontal, 1, 0},
              {"bsVertical", bsVertical, 0, 1},
              {"bsFDiagonal falls: \\", bsFDiagonal, 1, 1},
              {"bsBDiagonal rises: /", bsBDiagonal, 1, -1}};
  for (const auto &row : rows) {
    const auto set = HatchPixels(row.style, Rect(0, 0, 32, 32));
    ASSERT_FALSE(set.empty()) << row.name;
    // A solid fill would set all 64 pixels of the tile, while a single one-pixel line through it
    // sets 8.
    EXPECT_LT(set.size(), 24u) << row.name << ": a hatch, not a fill";
    // The hatch is painted again because a neighbour may lie just outside the tile: from 8..15 a
    // step reaches 7 or 16, still well within the 32 x 32 surface. As y grows downwards, (1, 1)
    // falls and (1, -1) rises.
    Surface s(32, 32);
    s.Canvas()->Brush()->SetColor(clBlack);
    s.Canvas()->Brush()->SetStyle(row.style);
    s.Canvas()->FillRect(Rect(0, 0, 32, 32));
    for (const QPoint &p : set)
      EXPECT_EQ(s.At(p.x() + row.dx, p.y() + row.dy), QColor(Qt::black))
          << row.name << " at " << p.x() << "," << p.y();
  }
}

// The second fill begins at (3, 5) but must set the same surface pixels as the first. Were the
// pattern anchored to the filled rectangle, vertical lines would move by 3 pixels and horizontal
// ones by 5.
TEST(Canvas, HatchTilesStartAtTheSurfaceCorner) {
  for (TBrushStyle style :
       {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross})
    EXPECT_EQ(HatchPixels(style, Rect(0, 0, 32, 32)), HatchPixels(style, Rect(3, 5, 32, 32)))
        << "style " << int(style);
}

TEST(Canvas, FillRectWithClearBrushPaintsNothing) {
  Surface s;
  // The colour has to come before the style: setting a colour on a clear brush would make it solid
  // again.
  s.Canvas()->Brush()->SetColor(clRed);
  s.Canvas()->Brush()->SetStyle(bsClear);
  s.Canvas()->FillRect(Rect(0, 0, 40, 30));
  EXPECT_EQ(s.At(20, 15), QColor(Qt::white));
}

TEST(Canvas, FocusRectInvertsDottedAndASecondOneErases) {
  Surface s;
  s.Canvas()->Brush()->SetColor(clRed);
  s.Canvas()->FillRect(Rect(0, 0, 40, 30));
  // QImage shares its data until one side is written to, so this copy keeps the present pixels
  // while the canvas goes on drawing.
  const QImage before = s.Bitmap.Image();
  s.Canvas()->DrawFocusRect(Rect(2, 2, 12, 10));
  EXPECT_EQ(s.At(2, 2), QColor(0, 255, 255)); // red inverted
  EXPECT_EQ(s.At(3, 2), QColor(Qt::red));     // dotted: every other pixel
  EXPECT_EQ(s.At(4, 2), QColor(0, 255, 255));
  EXPECT_EQ(s.At(5, 5), QColor(Qt::red)); // inside untouched
  // Inverting the same dots twice restores them, which is how a focus rectangle is removed without
  // a repaint. The whole image is compared, so a stray pixel anywhere fails.
  s.Canvas()->DrawFocusRect(Rect(2, 2, 12, 10));
  EXPECT_EQ(s.Bitmap.Image(), before);
}

TEST(Canvas, RectangleAndLines) {
  Surface s;
  TCanvas *c = s.Canvas();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clLime);
  // Covers columns 2 to 9 and rows 2 to 7, with the pen on the border and the brush inside.
  // Qt::green is the full 0, 255, 0 that clLime stands for.
  c->Rectangle(2, 2, 10, 8);
  EXPECT_EQ(s.At(2, 2), QColor(Qt::black));
  EXPECT_EQ(s.At(9, 7), QColor(Qt::black));
  EXPECT_EQ(s.At(5, 5), QColor(Qt::green));
  EXPECT_EQ(s.At(10, 8), QColor(Qt::white)); // the far corner is excluded
  c->MoveTo(20, 20);
  c->LineTo(30, 20);
  EXPECT_EQ(s.At(20, 20), QColor(Qt::black));
  EXPECT_EQ(s.At(29, 20), QColor(Qt::black));
  EXPECT_EQ(s.At(30, 20), QColor(Qt::white)); // the end point is excluded
  // The pen rests on the unpainted end point, so a following LineTo would begin there and leave no
  // gap.
  EXPECT_EQ(c->PenPos(), Point(30, 20));
}

TEST(Bitmap, LoadsABmpFileAndDrawsIt) {
  QTemporaryDir dir;
  QImage picture(6, 4, QImage::Format_RGB32);
  picture.fill(QColor(10, 20, 30));
  const QString path = dir.filePath("cover.bmp");
  ASSERT_TRUE(picture.save(path, "BMP"));
  TBitmap bitmap;
  bitmap.LoadFromFile(path);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), 4);
  Surface s;
  // The 6 x 4 picture placed at (3, 3) covers columns 3 to 8 and rows 3 to 6, so (8, 6) is its
  // last pixel and (9, 7) is already outside.
  s.Canvas()->Draw(3, 3, &bitmap);
  EXPECT_EQ(s.At(3, 3), QColor(10, 20, 30));
  EXPECT_EQ(s.At(8, 6), QColor(10, 20, 30));
  EXPECT_EQ(s.At(9, 7), QColor(Qt::white));
}

TEST(Bitmap, AFileThatIsNoPictureLeavesTheBitmapAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("notes.bmp");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The text begins with "BM", the signature of a BMP file, so a look at the first two bytes is
  // not enough to reject it.
  f.write("BM this is not a bitmap");
  // Closing writes the buffered text out before the bitmap reads the file.
  f.close();
  TBitmap bitmap;
  bitmap.SetSize(3, 3);
  for (const QString &file : {path, dir.filePath("missing.bmp")}) {
    EXPECT_THROW(bitmap.LoadFromFile(file), EInvalidGraphic) << file.toStdString();
    EXPECT_EQ(bitmap.Width(), 3);
  }
}

TEST(DrawText, WrapsAlignsAndMeasures) {
  Surface s(200, 100);
  TCanvas *c = s.Canvas();
  TRect one = Rect(0, 0, 200, 0);
  // DT_CALCRECT measures instead of drawing: the rectangle passed in is resized to the text, here
  // from height 0 to one line.
  const int lineHeight = DrawText(c, "word", one, DT_CALCRECT);
  EXPECT_EQ(one.Height(), lineHeight);
  EXPECT_EQ(one.Width(), c->TextWidth("word"));
  // One pixel less than the whole text needs, so the break has to fall at the blank and gives two
  // lines.
  TRect narrow = Rect(0, 0, c->TextWidth("word word") - 1, 0);
  DrawText(c, "word word", narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(narrow.Height(), 2 * lineHeight);
  TRect prefixed = Rect(0, 0, 200, 0);
  DrawText(c, "&Close", prefixed, DT_CALCRECT);
  // The "&" marks the shortcut letter and takes no room itself.
  EXPECT_EQ(prefixed.Width(), c->TextWidth("Close"));
  // Right-aligned text ends at the right edge.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clBlack);
  TRect area = Rect(0, 0, 200, 40);
  DrawText(c, "WWW", area, DT_RIGHT);
  // Ink must appear in the last ten columns and nowhere in the left half, so text that ignored
  // DT_RIGHT would fail both checks.
  bool leftEmpty = true, rightInked = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) leftEmpty &= s.At(x, y) == QColor(Qt::white);
    for (int x = 190; x < 200; ++x) rightInked |= s.At(x, y) != QColor(Qt::white);
  }
  EXPECT_TRUE(leftEmpty);
  EXPECT_TRUE(rightInked);
}

// ---------------------------------------------------------------------------
// Readable text: the contrast ratio and the text colour chosen from it.

TEST(Contrast, RatioOfTwoColours) {
  // The ratios follow the WCAG formula, (lighter + 0.05) / (darker + 0.05) on relative luminance:
  // black and white give 1.05 / 0.05 = 21, and blue, with luminance 0.0722, gives 0.1222 / 0.05 =
  // 2.44 against black. The order of the two colours does not matter.
  const struct {
    const char *Name;
    QColor A, B;
    double Ratio;
  } rows[] = {
      {"black on white", Qt::black, Qt::white, 21.0},
      {"white on black", Qt::white, Qt::black, 21.0},
      {"a colour on itself", QColor(0x30, 0x8c, 0xc6), QColor(0x30, 0x8c, 0xc6), 1.0},
      {"grey 0x76 on white, just above 4.5", QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
      {"black on pure blue", Qt::black, Qt::blue, 2.44},
      {"white on yellow", Qt::white, Qt::yellow, 1.07},
  };
  for (const auto &row : rows)
    EXPECT_NEAR(ContrastRatio(row.A, row.B), row.Ratio, 0.01) << row.Name;
}

// Text that already contrasts enough is returned unchanged, as the grey at 4.54 shows; otherwise
// black or white replaces it, whichever reads on the background. A fully transparent background
// gives nothing to measure against, so the text stays.
TEST(Contrast, ReadableTextColorKeepsReadableTextAndElseTakesBlackOrWhite) {
  const struct {
    const char *Name;
    QColor Text, Back, Shown;
  } rows[] = {
      {"black on yellow reads", Qt::black, Qt::yellow, Qt::black},
      {"grey 0x76 on white reads", QColor(0x76, 0x76, 0x76), Qt::white, QColor(0x76, 0x76, 0x76)},
      {"white on yellow turns black", Qt::white, Qt::yellow, Qt::black},
      {"black on navy turns white", Qt::black, QColor(0, 0, 0x80), Qt::white},
      {"black on a dark face turns white", Qt::black, QColor(0x2b, 0x2b, 0x2b), Qt::white},
      {"black on black turns white", Qt::black, Qt::black, Qt::white},
      {"white on the light face turns black", Qt::white, QColor(0xef, 0xef, 0xef), Qt::black},
      {"anything on nothing stays", Qt::black, QColor(0, 0, 0, 0), Qt::black},
  };
  for (const auto &row : rows)
    EXPECT_EQ(ReadableTextColor(row.Text, row.Back), row.Shown) << row.Name;
}

// The text a canvas paints, on pixels: readable on a solid brush, or on the
// backdrop it was told of; left alone where it knows of none.
TEST(Contrast, CanvasTextReadsOnItsBrushOrBackdrop) {
  const struct {
    const char *Name;
    TBrushStyle Style;
    TColor Backdrop;
    QColor Ink;
  } rows[] = {
      {"solid navy brush", bsSolid, clNone, Qt::white},
      {"clear brush on a navy backdrop", bsClear, clNavy, Qt::white},
      {"hatched brush on a navy backdrop", bsCross, clNavy, Qt::white},
      {"clear brush, backdrop unknown", bsClear, clNone, Qt::black},
      {"clear brush on a yellow backdrop", bsClear, clYellow, Qt::black},
  };
  for (const auto &row : rows) {
    Surface s(60, 30);
    TCanvas *c = s.Canvas();
    c->Brush()->SetColor(clNavy);
    // All rows are painted navy, even the one told of a yellow backdrop: the ink follows the brush
    // or the stated backdrop, not the pixels already there. The fill precedes SetStyle because it
    // needs the solid brush.
    c->FillRect(Rect(0, 0, 60, 30));
    c->Brush()->SetStyle(row.Style);
    c->SetBackdrop(row.Backdrop);
    c->Font()->SetColor(clBlack);
    // Matches below are on exact colours, and wide bold strokes leave more pixels fully covered by
    // ink.
    c->Font()->SetStyle(fsBold);
    c->TextOut(4, 4, "MW");
    bool inked = false, other = false;
    for (int y = 4; y < 4 + c->TextHeight("MW"); ++y)
      for (int x = 4; x < 4 + c->TextWidth("MW"); ++x) {
        const QColor p = s.At(x, y);
        inked |= p == row.Ink;
        // The opposite of the expected ink must not occur at all. Blended edge pixels equal
        // neither black nor white and so do not count for either flag.
        other |= p == (row.Ink == QColor(Qt::white) ? QColor(Qt::black) : QColor(Qt::white));
      }
    EXPECT_TRUE(inked) << row.Name << ": no text in " << row.Ink.name().toStdString();
    EXPECT_FALSE(other) << row.Name;
  }
}

} // namespace
