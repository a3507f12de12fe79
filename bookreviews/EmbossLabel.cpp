#include "EmbossLabel.h"

#include <algorithm>

namespace {

// The longest text the copies take: the label's text is read into a buffer of
// 256 characters, terminator included.
constexpr int kCopyLength = 255;

// Moves a rectangle by Delta on both axes. The shift is Offset times -1, 0 or
// 1 and Offset is unchecked, so it is worked out in 64 bits and the sides are
// kept far inside int: a copy moved that far is drawn nowhere either way.
TRect Shifted(const TRect &R, std::int64_t Delta) {
  static constexpr std::int64_t limit = 1 << 24;
  auto move = [Delta](int side) {
    return static_cast<int>(std::clamp<std::int64_t>(side + Delta, -limit, limit));
  };
  return Rect(move(R.Left), move(R.Top), move(R.Right), move(R.Bottom));
}

} // namespace

TEmbossLabel::TEmbossLabel(TComponent *AOwner) : TLabel(AOwner) {
  FOffset = 1;
  FLabelStyle = lsNormal;
  SetTransparent(true);
}

TEmbossLabel::~TEmbossLabel() = default;

void TEmbossLabel::SetLabelStyle(TLabelStyle Value) {
  if (FLabelStyle == Value) return;
  FLabelStyle = Value;
  Invalidate();
}

void TEmbossLabel::SetOffset(std::int32_t Value) {
  if (FOffset == Value) return;
  FOffset = Value;
  Invalidate();
}

TColor TEmbossLabel::TextBackdrop() const {
  // An opaque label paints its ground over the copies.
  const bool shaded = FLabelStyle != lsNormal && FOffset != 0 && Transparent();
  return shaded ? clNone : TLabel::TextBackdrop();
}

void TEmbossLabel::Paint() {
  const std::int64_t d = (static_cast<std::int64_t>(FLabelStyle) - 1) * FOffset;
  if (d != 0) {
    static const unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    const unsigned flags = alignments[Alignment()] | DT_EXPANDTABS | DT_WORDBREAK;
    TCanvas *canvas = Canvas();
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(*Font());
    const TColor fontColor = canvas->Font()->Color();
    String text = Caption().left(kCopyLength);
    // Never keep half of a character that needs two UTF-16 units.
    if (text.size() == kCopyLength && text.back().isHighSurrogate()) text.chop(1);

    canvas->Font()->SetColor(clSilver);
    TRect r = Shifted(ClientRect(), -d);
    DrawText(canvas, text, r, flags);
    canvas->Font()->SetColor(clBlack);
    r = Shifted(ClientRect(), d);
    DrawText(canvas, text, r, flags);
    canvas->Font()->SetColor(fontColor);
  }
  TLabel::Paint();
}
