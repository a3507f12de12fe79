// Unit EmbossLabel: a label whose text looks raised out of, or pressed into,
// its background.
#pragma once

#include "Label.h"

#include <cstdint>

using namespace lp;

// The look of a TEmbossLabel; the ordinal is the sign of the shift.
enum TLabelStyle : std::uint8_t { lsLowered = 0, lsNormal = 1, lsRaised = 2 };

// A TLabel that, before its ordinary text, draws the same text twice more:
// in silver shifted up and left by Offset pixels and in black shifted down and
// right (lsRaised), or the other way round (lsLowered). lsNormal or an Offset
// of 0 paint exactly like a plain label. Any Offset is accepted, negatives too
// (a negative offset swaps the two sides).
//
// The two copies always wrap at word boundaries and always take "&" as an
// access-key marker, whatever WordWrap and ShowAccelChar say, and show at most
// the first 255 characters of the caption; the text itself is the base
// label's painting (all of it, grey when disabled). A new label is
// transparent; an opaque one fills its background after the copies were
// drawn, so only the plain text shows. Raises no errors.
class TEmbossLabel : public TLabel {
public:
  // The base label, then Offset 1, lsNormal, and Transparent on.
  explicit TEmbossLabel(TComponent *AOwner);
  ~TEmbossLabel() override;

  // Writing the current value does nothing; another value is stored and a
  // repaint requested.
  TLabelStyle LabelStyle() const { return FLabelStyle; }
  void SetLabelStyle(TLabelStyle Value);
  std::int32_t Offset() const { return FOffset; }
  void SetOffset(std::int32_t Value);

protected:
  void Paint() override;
  // Embossed and transparent, the text reads by its shaded copies (the black
  // one on a light ground, the silver one on a dark one) and keeps its own
  // colour; otherwise it is made readable as any label's.
  TColor TextBackdrop() const override;

private:
  std::int32_t FOffset = 1;
  TLabelStyle FLabelStyle = lsNormal;
};
