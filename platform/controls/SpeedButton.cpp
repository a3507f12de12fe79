#include "SpeedButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace lp {

TSpeedButton::TSpeedButton(TComponent *AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  SetBounds(Left(), Top(), 23, 22);
  // Tab reaches the button; a click leaves the focus where it was, so a
  // toolbar button acts on the control the user works in.
  setFocusPolicy(Qt::TabFocus);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(const TBitmap *Value) {
  if (Value)
    FGlyph->Assign(*Value);
  else
    FGlyph->SetSize(0, 0);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value) {
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  if (FGroupIndex == 0)
    FDown = false;
  else if (FDown)
    ReleaseOthersInGroup();
  Invalidate();
}

void TSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A group without AllowAllUp always keeps one button down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) ReleaseOthersInGroup();
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  FAllowAllUp = Value;
}

void TSpeedButton::ReleaseOthersInGroup() {
  TWinControl *parent = Parent();
  if (!parent || FGroupIndex == 0) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto *other = dynamic_cast<TSpeedButton *>(parent->Controls(i));
    if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
      other->FDown = false;
      other->Invalidate();
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FDragging = true;
  FPressedLook = true;
  Invalidate();
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (inside == FPressedLook) return;
  FPressedLook = inside;
  Invalidate();
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FDragging) {
    FDragging = false;
    FPressedLook = false;
    const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
    // The group changes before OnClick runs (raised after this by the
    // control's click rule), so a handler sees the new Down.
    if (inside) ToggleInGroup();
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::ToggleInGroup() {
  if (FGroupIndex == 0) return;
  if (FDown && FAllowAllUp) {
    FDown = false;
  } else if (!FDown) {
    FDown = true;
    ReleaseOthersInGroup();
  }
}

void TSpeedButton::Press() {
  if (!Enabled()) return;
  ToggleInGroup();
  Invalidate();
  Click();
}

bool TSpeedButton::DispatchEvent(QEvent *Event, QWidget *Target) {
  if (Target == this) {
    switch (Event->type()) {
    case QEvent::KeyPress: {
      auto *ke = static_cast<QKeyEvent *>(Event);
      if (PopupKey(ke)) return true;
      const bool press =
          ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
      if (!press || (ke->modifiers() & ~Qt::KeypadModifier) || !Enabled()) break;
      Press();
      return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      Invalidate();
      break;
    default:
      break;
    }
  }
  return TGraphicControl::DispatchEvent(Event, Target);
}

void TSpeedButton::EnabledChanged() {
  FDragging = false;
  FPressedLook = false;
  TGraphicControl::EnabledChanged();
}

namespace {
// Grey level (0..255) of a pixel, weighted as the eye sees it.
int Luminance(QRgb p) {
  return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}
} // namespace

QImage TSpeedButton::GlyphImage(TGlyphState State) const {
  const QImage &all = FGlyph->Image();
  if (all.isNull()) return QImage();
  const int w = all.width() / FNumGlyphs;
  if (w <= 0) return QImage();
  const QRgb transparent = all.pixel(0, all.height() - 1) & 0xFFFFFF;
  const bool own = State < FNumGlyphs;
  const int index = own ? State : 0;
  QImage image = all.copy(index * w, 0, w, all.height()).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == transparent) line[x] = 0;
  }
  if (State != gsDisabled || own) return image;

  // No disabled image of its own: the ink of the up image (every pixel that
  // is neither transparent nor nearly white) embossed, a highlight copy one
  // pixel down and right under a shadow copy.
  const QRgb highlight = ColorToQColor(clBtnHighlight).rgb();
  const QRgb shadow = ColorToQColor(clBtnShadow).rgb();
  auto ink = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qAlpha(p) != 0 && Luminance(p) < 0xC0;
  };
  // The highlight lies one layer pixel off, whatever the glyph's pixel ratio.
  const int step = std::max(1, qRound(image.devicePixelRatio()));
  QImage grey(image.width() + step, image.height() + step, QImage::Format_ARGB32);
  grey.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(x, y)) grey.setPixel(x + step, y + step, highlight);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(x, y)) grey.setPixel(x, y, shadow);
  QImage embossed = grey.copy(0, 0, image.width(), image.height());
  embossed.setDevicePixelRatio(image.devicePixelRatio());
  return embossed;
}

void TSpeedButton::Paint() {
  QPainter *p = Canvas()->ActivePainter();
  if (!p) return;
  const int w = Width(), h = Height();
  const bool sunken = FPressedLook || FDown;
  p->fillRect(0, 0, w, h, ColorToQColor(clBtnFace));
  if (FDown && !FPressedLook) {
    // A button that stays down shows a checked face, so a latched button
    // looks different from one only being pressed.
    p->fillRect(1, 1, w - 2, h - 2, QBrush(ColorToQColor(clBtnHighlight), Qt::Dense4Pattern));
  }
  // Edges: top-left and bottom-right lines of one pixel each, the outer pair
  // first; raised faces get a second, inner shadow on the bottom-right.
  auto edges = [p](int l, int t, int r, int b, TColor topLeft, TColor bottomRight) {
    const QColor tl = ColorToQColor(topLeft), br = ColorToQColor(bottomRight);
    p->fillRect(l, t, r - l - 1, 1, tl);
    p->fillRect(l, t, 1, b - t - 1, tl);
    p->fillRect(l, b - 1, r - l, 1, br);
    p->fillRect(r - 1, t, 1, b - t, br);
  };
  if (sunken) {
    edges(0, 0, w, h, clBtnShadow, clBtnHighlight);
  } else {
    edges(0, 0, w, h, clBtnHighlight, cl3DDkShadow);
    edges(1, 1, w - 1, h - 1, clBtnFace, clBtnShadow);
  }

  const TGlyphState state = !Enabled() ? gsDisabled : FDown ? gsDown : sunken ? gsPressed : gsUp;
  const QImage image = GlyphImage(state);
  const int offset = sunken ? 1 : 0;
  // Centred by its size in layer pixels: a glyph of a higher pixel ratio
  // shows its extra pixels on a screen that has them.
  const QSizeF size = image.deviceIndependentSize();
  if (!image.isNull())
    p->drawImage(
        QPointF(qFloor((w - size.width()) / 2) + offset, qFloor((h - size.height()) / 2) + offset),
        image);
  // The keyboard's button: a dotted frame inside the edges.
  if (hasFocus()) Canvas()->DrawFocusRect(Rect(2, 2, w - 2, h - 2));
}

} // namespace lp
