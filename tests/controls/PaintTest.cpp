// Painting checked on the pixels of grabbed widgets.
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"

#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Paints what the test asks for, on a white background.
class TPaintProbe : public TCustomControl {
public:
  // The 60 x 30 size is relied on by the tests that fill Rect(0, 0, 60, 30) or sample the middle
  // of the probe.
  explicit TPaintProbe(TComponent *owner) : TCustomControl(owner) {
    SetColor(clWhite);
    SetBounds(0, 0, 60, 30);
  }
  std::function<void(TCanvas *)> Painting;

protected:
  void Paint() override {
    // Calling an empty std::function throws, and a test may leave Painting unset.
    if (Painting) Painting(Canvas());
  }
};

TEST(Paint, TextOutBackgroundOnAWidget) {
  const struct {
    const char *name;
    TBrushStyle style;
    QColor background;
  } rows[] = {{"solid: opaque in the brush colour", bsSolid, QColor(Qt::yellow)},
              {"clear: transparent", bsClear, QColor(Qt::white)},
              {"hatched: transparent", bsDiagCross, QColor(Qt::white)}};
  for (const auto &row : rows) {
    TPaintProbe probe(nullptr);
    int w = 0;
    probe.Painting = [&](TCanvas *c) {
      c->Brush()->SetColor(clYellow);
      c->Brush()->SetStyle(row.style);
      // Spaces leave no ink, so the sampled pixels show only what TextOut did with the background.
      c->TextOut(2, 2, "      ");
      w = c->TextWidth("      ");
    };
    // grab() paints before it returns, and that paint is what sets w. The sampling positions below
    // can only be worked out after this line.
    const QImage image = probe.grab().toImage();
    // Guards the sampling: with w above 6 the middle of the text lies clear of its left edge at x
    // = 2.
    ASSERT_GT(w, 6);
    EXPECT_EQ(image.pixelColor(2 + w / 2, 5), row.background) << row.name;
    // Two pixels past the end of the text, where even the solid brush must have painted nothing.
    EXPECT_EQ(image.pixelColor(2 + w + 2, 5), QColor(Qt::white)) << row.name;
  }
}

TEST(Paint, HatchStartsAtTheControlsOwnCorner) {
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 100, 60);
  // The parent both owns and holds the probe, so the probe is freed when the parent leaves the
  // stack.
  auto *probe = new TPaintProbe(&parent);
  probe->SetParent(&parent);
  probe->Painting = [](TCanvas *c) {
    c->Brush()->SetColor(clBlack);
    c->Brush()->SetStyle(bsFDiagonal);
    c->FillRect(Rect(0, 0, 60, 30));
  };
  const QImage alone = probe->grab().toImage();
  probe->SetBounds(13, 7, 60, 30); // an offset that is no multiple of the tile
  // Cuts the probe's area out of the parent's picture. A hatch anchored to the parent's corner
  // would be shifted by (13, 7) here and differ from the probe grabbed alone.
  const QImage placed = parent.grab().toImage().copy(13, 7, 60, 30);
  EXPECT_EQ(alone, placed);
  // Two black pixels on the falling diagonal pin down both the start of the pattern and its
  // direction; comparing the two images alone would not.
  EXPECT_EQ(alone.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(alone.pixelColor(1, 1), QColor(Qt::black));
}

TEST(Paint, PanelBevels) {
  const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow),
               face = ColorToQColor(clBtnFace);
  const struct {
    const char *name;
    TPanelBevel outer, inner;
    int borderWidth;
    QColor topLeft, bottomRight, innerTopLeft;
  } rows[] = {{"raised", bvRaised, bvNone, 0, light, dark, face},
              {"lowered", bvLowered, bvNone, 0, dark, light, face},
              {"raised outer, lowered inner, border 2", bvRaised, bvLowered, 2, light, dark, dark}};
  for (const auto &row : rows) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 40, 20);
    panel.SetBevelOuter(row.outer);
    panel.SetBevelInner(row.inner);
    panel.SetBorderWidth(row.borderWidth);
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), row.topLeft) << row.name;
    // The last pixel of a 40 x 20 panel, as columns run from 0 to 39 and rows from 0 to 19.
    EXPECT_EQ(image.pixelColor(39, 19), row.bottomRight) << row.name;
    // With a border of 2 the outer bevel takes pixel 0, the border pixels 1 and 2, and the inner
    // bevel starts at 3. In the rows without an inner bevel the same pixel shows the plain face.
    EXPECT_EQ(image.pixelColor(3, 3), row.innerTopLeft) << row.name;
  }
}

TEST(Paint, PanelCaptionAlignment) {
  const struct {
    const char *name;
    TAlignment alignment;
    int inkFrom, inkTo; // columns where the caption's ink must lie
  } rows[] = {{"left", taLeftJustify, 0, 60}, {"right", taRightJustify, 140, 200}};
  // The panel is 200 wide: a left caption must end before column 60, a right one must not start
  // before column 140.
  for (const auto &row : rows) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 200, 30);
    panel.SetCaption("Caption");
    panel.Font()->SetColor(clBlack);
    panel.SetAlignment(row.alignment);
    const QImage image = panel.grab().toImage();
    const QColor face = ColorToQColor(clBtnFace);
    // Start values that any ink replaces. If none is found they stay at 200 and -1, which would
    // pass both range checks below, so the last check compares them with each other.
    int minX = 200, maxX = -1;
    // The outer two pixels on each side are skipped, since the bevel there also differs from the
    // face colour and would count as ink.
    for (int y = 2; y < 28; ++y)
      for (int x = 2; x < 198; ++x)
        if (image.pixelColor(x, y) != face) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
    EXPECT_GE(minX, row.inkFrom) << row.name;
    EXPECT_LT(maxX, row.inkTo) << row.name;
    EXPECT_LE(minX, maxX) << row.name << ": no caption drawn";
  }
}

TEST(Paint, InvalidateIsServedLater) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *probe = new TPaintProbe(form);
  probe->SetParent(form);
  int paints = 0;
  probe->Painting = [&](TCanvas *) { ++paints; };
  form->Show();
  QCoreApplication::processEvents();
  // Taken after the paints caused by showing the form have been served, so that only a later one
  // can raise the count.
  const int before = paints;
  probe->Invalidate();
  EXPECT_EQ(paints, before) << "no paint inside the call";
  // Runs the event loop until the paint arrives, for at most two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return paints > before; }, 2000));
  delete form;
}

// The splash is shown and painted before the event loop runs: what the
// windowing system holds for the window shows the painting right after Show.
TEST(Paint, ShowPaintsAtOnce) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *probe = new TPaintProbe(form);
  probe->SetParent(form);
  int paints = 0;
  probe->Painting = [&](TCanvas *canvas) {
    ++paints;
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 60, 30));
  };
  form->Show();
  // No events are processed between Show and this check, so the paint must have happened inside
  // Show.
  EXPECT_GT(paints, 0);
  // Reads the window's content back from the screen. Grabbing the widget would paint it afresh and
  // prove nothing about what Show left there.
  const QImage shown = QGuiApplication::primaryScreen()->grabWindow(form->winId()).toImage();
  EXPECT_EQ(shown.pixelColor(30, 15), QColor(Qt::red));
  delete form;
}

TEST(Paint, ParentColorAndFontFollowTheParent) {
  TWinControl parent(nullptr);
  parent.SetColor(clNavy);
  parent.Font()->SetHeight(-20);
  auto *child = new TPaintProbe(&parent);
  // Set while the child has no parent yet: the colour has to be taken over when SetParent links
  // the two.
  child->SetParentColor(true);
  child->SetParent(&parent);
  EXPECT_EQ(child->Color(), clNavy);
  EXPECT_EQ(child->Font()->Height(), -20);
  // Changes made after the link must reach the child as well, without another call on it.
  parent.SetColor(clTeal);
  parent.Font()->SetColor(clRed);
  EXPECT_EQ(child->Color(), clTeal);
  EXPECT_EQ(child->Font()->Color(), clRed);
  child->Font()->SetHeight(-9); // its own font from now on
  // Must no longer reach the child: writing to its own font has switched ParentFont off, so its
  // height stays at -9.
  parent.Font()->SetHeight(-30);
  EXPECT_FALSE(child->ParentFont());
  EXPECT_EQ(child->Font()->Height(), -9);
}

} // namespace
