// The embossed label on pixels: each case is compared with a scene of plain
// labels stacked on the same background -- a silver copy moved one way, a black
// copy moved the other way, the label's own text on top -- which is what the
// embossed label must look like.
#include "EmbossLabel.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr TRect kPlace{20, 15, 220, 65}; // left, top, right, bottom on the host

// A white surface the labels lie on; deleting it deletes them.
std::unique_ptr<TWinControl> Host() {
  auto host = std::make_unique<TWinControl>(nullptr);
  host->SetColor(clWhite);
  host->SetBounds(0, 0, 260, 90);
  return host;
}

// Settings every label of a case shares: a bold face big enough for cores of
// solid colour, centred so the copies have room on both sides, and a caption
// whose copies wrap (the label's own text does not) and whose "&" the copies
// take as an access key (the label's own text does not).
const char *const kCaption = "R&aised text wide enough to wrap onto a second line";

void Dress(TLabel *L, const String &Caption, TRect Place) {
  L->SetAutoSize(false);
  L->SetBoundsRect(Place);
  L->SetAlignment(taCenter);
  L->Font()->SetName(QStringLiteral("Arial"));
  L->Font()->SetHeight(-16);
  L->Font()->SetStyle(fsBold);
  L->Font()->SetColor(clRed);
  L->SetCaption(Caption);
}

TEmbossLabel *Emboss(TWinControl *Host, TLabelStyle Style, int Offset,
                     const String &Caption = kCaption) {
  auto *label = new TEmbossLabel(Host);
  label->SetParent(Host);
  Dress(label, Caption, kPlace);
  label->SetShowAccelChar(false);
  label->SetLabelStyle(Style);
  label->SetOffset(Offset);
  return label;
}

TRect Moved(TRect R, int D) {
  return Rect(R.Left + D, R.Top + D, R.Right + D, R.Bottom + D);
}

// A label drawn as an embossed label draws its copies: in its own colour
// whatever stands behind it (a shade, not a text to read, so no readable
// colour is chosen for it).
class TShadeLabel : public TLabel {
public:
  using TLabel::TLabel;

protected:
  void Paint() override {
    TCanvas *canvas = Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(*Font());
    if (!Enabled()) canvas->Font()->SetColor(clGrayText);
    TRect r = ClientRect();
    DrawText(canvas, Caption(), r, DrawTextFlags());
  }
};

// Shade labels for the two copies (shift D: silver at -D, black at +D; none
// for D = 0), then the label's own text (a shade too when embossed); Text
// adjusts the last one.
void PlainScene(TWinControl *Host, int D, const String &CopyCaption = kCaption,
                const String &Caption = kCaption,
                const std::function<void(TLabel *)> &Text = nullptr) {
  if (D != 0) {
    for (auto [colour, shift] : {std::pair{clSilver, -D}, std::pair{clBlack, D}}) {
      auto *copy = new TShadeLabel(Host);
      copy->SetParent(Host);
      Dress(copy, CopyCaption, Moved(kPlace, shift));
      copy->SetTransparent(true);
      copy->SetWordWrap(true);
      copy->Font()->SetColor(colour);
    }
  }
  // Embossed, the text keeps its colour as the shades do.
  TLabel *text = D != 0 ? new TShadeLabel(Host) : new TLabel(Host);
  text->SetParent(Host);
  Dress(text, Caption, kPlace);
  text->SetTransparent(true);
  text->SetShowAccelChar(false);
  if (Text) Text(text);
}

// What the host shows inside the label's place (of the given width).
QImage Shown(TWinControl *Host, int Width = kPlace.Width()) {
  return Host->grab()
      .toImage()
      .convertToFormat(QImage::Format_RGB32)
      .copy(kPlace.Left, kPlace.Top, Width, kPlace.Height());
}

TEST(EmbossLabel, LooksLikeTwoShiftedCopiesUnderThePlainText) {
  const struct {
    const char *name;
    TLabelStyle style;
    int offset;
    int shift; // where the black copy goes; the silver one goes the other way
  } rows[] = {
      {"raised, offset 1", lsRaised, 1, 1},
      {"raised, offset 3", lsRaised, 3, 3},
      {"lowered, offset 1", lsLowered, 1, -1},
      {"lowered, offset 3", lsLowered, 3, -3},
      {"raised, offset -1: as lowered", lsRaised, -1, -1},
      {"lowered, offset -1: as raised", lsLowered, -1, 1},
      {"raised, offset 0: a plain label", lsRaised, 0, 0},
      {"normal, offset 3: a plain label", lsNormal, 3, 0},
      {"normal, offset 1: a plain label", lsNormal, 1, 0},
  };
  for (const auto &row : rows) {
    auto embossed = Host();
    Emboss(embossed.get(), row.style, row.offset);
    auto plain = Host();
    PlainScene(plain.get(), row.shift);
    EXPECT_EQ(Shown(embossed.get()), Shown(plain.get())) << row.name;
  }
  // The cases are told apart: raised differs from lowered and from plain.
  auto raised = Host(), lowered = Host(), plain = Host();
  Emboss(raised.get(), lsRaised, 1);
  Emboss(lowered.get(), lsLowered, 1);
  PlainScene(plain.get(), 0);
  EXPECT_NE(Shown(raised.get()), Shown(lowered.get()));
  EXPECT_NE(Shown(raised.get()), Shown(plain.get()));
}

TEST(EmbossLabel, ANewLabelIsTransparentNormalWithOffsetOne) {
  TEmbossLabel label(nullptr);
  EXPECT_TRUE(label.Transparent());
  EXPECT_EQ(label.LabelStyle(), lsNormal);
  EXPECT_EQ(label.Offset(), 1);
}

TEST(EmbossLabel, AnOpaqueLabelShowsOnlyItsPlainText) {
  auto embossed = Host();
  Emboss(embossed.get(), lsRaised, 3)->SetTransparent(false);
  auto plain = Host();
  PlainScene(plain.get(), 0, kCaption, kCaption, [](TLabel *L) { L->SetTransparent(false); });
  EXPECT_EQ(Shown(embossed.get()), Shown(plain.get()));
}

TEST(EmbossLabel, DisabledKeepsTheCopiesAndGreysTheText) {
  auto embossed = Host();
  Emboss(embossed.get(), lsRaised, 1)->SetEnabled(false);
  auto plain = Host();
  PlainScene(plain.get(), 1, kCaption, kCaption, [](TLabel *L) { L->SetEnabled(false); });
  const QImage shown = Shown(embossed.get());
  EXPECT_EQ(shown, Shown(plain.get()));
  bool grey = false, red = false;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      grey |= shown.pixelColor(x, y) == ColorToQColor(clGrayText);
      red |= shown.pixelColor(x, y) == QColor(Qt::red);
    }
  EXPECT_TRUE(grey);
  EXPECT_FALSE(red);
}

TEST(EmbossLabel, CopiesTakeOnlyTheFirst255Characters) {
  // One long line in a small face: where the copies stop shows on the pixels.
  String caption = String(255, u'i') + String(45, u'M');
  auto setSmall = [](TWinControl *Host) {
    for (int i = 0; i < Host->ControlCount(); ++i) {
      auto *label = static_cast<TLabel *>(Host->Controls(i));
      label->Font()->SetHeight(-8);
      label->SetAlignment(taLeftJustify);
    }
  };
  auto embossed = Host();
  embossed->SetBounds(0, 0, 1400, 90);
  TEmbossLabel *label = Emboss(embossed.get(), lsRaised, 1, caption);
  label->SetWidth(1300);
  auto plain = Host();
  plain->SetBounds(0, 0, 1400, 90);
  PlainScene(plain.get(), 1, caption.left(255), caption);
  auto whole = Host();
  whole->SetBounds(0, 0, 1400, 90);
  PlainScene(whole.get(), 1, caption, caption);
  for (TWinControl *host : {embossed.get(), plain.get(), whole.get()}) {
    setSmall(host);
    for (int i = 0; i < host->ControlCount(); ++i) host->Controls(i)->SetWidth(1300);
  }
  const QImage shown = Shown(embossed.get(), 1300);
  EXPECT_EQ(shown, Shown(plain.get(), 1300));
  EXPECT_NE(shown, Shown(whole.get(), 1300)) << "the last 45 characters must lie inside the label";
}

// Counts the paints of an embossed label.
class TCountingLabel : public TEmbossLabel {
public:
  using TEmbossLabel::TEmbossLabel;
  int Paints = 0;

protected:
  void Paint() override {
    ++Paints;
    TEmbossLabel::Paint();
  }
};

TEST(EmbossLabel, WritingTheCurrentValueRequestsNoRepaint) {
  const struct {
    const char *name;
    std::function<void(TEmbossLabel *)> write;
    bool repaints;
  } rows[] = {
      {"same style", [](TEmbossLabel *L) { L->SetLabelStyle(lsRaised); }, false},
      {"same offset", [](TEmbossLabel *L) { L->SetOffset(2); }, false},
      {"other style", [](TEmbossLabel *L) { L->SetLabelStyle(lsLowered); }, true},
      {"other offset", [](TEmbossLabel *L) { L->SetOffset(-2); }, true},
  };
  for (const auto &row : rows) {
    auto host = Host();
    auto *label = new TCountingLabel(host.get());
    label->SetParent(host.get());
    label->SetCaption(QStringLiteral("Text"));
    label->SetLabelStyle(lsRaised);
    label->SetOffset(2);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    QApplication::processEvents();
    const int before = label->Paints;
    ASSERT_GT(before, 0);
    row.write(label);
    QApplication::processEvents();
    EXPECT_EQ(label->Paints > before, row.repaints) << row.name;
  }
}

} // namespace
