// The scroll box and its scroll bars.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

class QScrollBar;

namespace lp {

class TScrollBox;

// One scroll bar of a scroll box. Range is the extent of the scrolled area
// in pixels; the bar shows while Range exceeds the box's client extent.
// Margin is the space an automatic range leaves beyond the farthest control.
class TControlScrollBar {
public:
  // The bar of OWNER, which it scrolls; a bar without an owner only stores
  // its values.
  explicit TControlScrollBar(TScrollBox *Owner = nullptr) : FOwner(Owner) {}

  int Range() const { return FRange; }
  void SetRange(int Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value) { FMargin = Value; }
  int Position() const { return FPosition; }
  // Scrolls the owner's controls to Value, kept within the scrollable range.
  void SetPosition(int Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

private:
  TScrollBox *FOwner;
  int FRange = 0;
  int FMargin = 0;
  int FPosition = 0;
  bool FVisible = true;
};

// A container that scrolls its controls. Scrolling moves the child controls
// (their Left/Top change), so a child's position is always where it is drawn
// in the visible area. With AutoScroll the ranges follow the controls
// (farthest edge plus Margin); without it they stay as set. BorderStyle
// bsSingle draws a sunken frame around the client area.
class TScrollBox : public TCustomControl {
public:
  explicit TScrollBox(TComponent *AOwner);
  ~TScrollBox() override;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  TControlScrollBar *HorzScrollBar() { return &FHorz; }
  TControlScrollBar *VertScrollBar() { return &FVert; }

  TRect ClientRect() const override;

protected:
  void PaintBorder() override;
  int BorderInset() const override { return FBorderStyle == bsSingle ? 2 : 0; }
  void Resize() override;
  void Loaded() override;

private:
  // A bar asks its box to lay out the bars again, for the limits of a
  // position and to follow a new position (native bar, controls moved by
  // Delta); it keeps its own values.
  friend class TControlScrollBar;
  void UpdateScrollBars();
  int ClampPosition(const TControlScrollBar *Bar, int Position) const;
  void PositionChanged(const TControlScrollBar *Bar, int Delta);

  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoScroll = true;
  TControlScrollBar FHorz;
  TControlScrollBar FVert;
  QScrollBar *FHorzBar; // children of the widget
  QScrollBar *FVertBar;
  bool FUpdatingBars = false;
};

} // namespace lp

#include "HeaderEnd.h"
