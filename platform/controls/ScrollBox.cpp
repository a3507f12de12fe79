/*
 * Keeps two native scroll bars, their stored ranges and positions, and the child controls in step.
 * A change of size, border, range or bar visibility leads to UpdateScrollBars, which decides which
 * bars show, sets the native limits and then clamps both positions. A new position, from code or
 * from a native bar, goes through ClampPosition to PositionChanged, which shifts the children by
 * the difference. FUpdatingBars marks changes made by this code, so that the signals they raise
 * start no second scroll.
 */
#include "ScrollBox.h"

#include "Panel.h"
#include "ScopedValue.h"

#include <QScrollBar>
#include <algorithm>

namespace lp {

// ---------------------------------------------------------------------------
// TScrollBox

void TControlScrollBar::SetRange(int Value) {
  // With AutoScroll on, UpdateScrollBars replaces this value at once with the measured one.
  FRange = std::max(0, Value);
  if (FOwner) FOwner->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(int Value) {
  if (!FOwner) {
    FPosition = Value;
    return;
  }
  Value = FOwner->ClampPosition(this, Value);
  // Old minus new: scrolling from 0 to 30 gives -30, which moves the controls left or up.
  // FPosition is stored before PositionChanged, which reads it back.
  const int delta = FPosition - Value;
  FPosition = Value;
  FOwner->PositionChanged(this, delta);
}

void TControlScrollBar::SetVisible(bool Value) {
  FVisible = Value;
  if (FOwner) FOwner->UpdateScrollBars();
}

TScrollBox::TScrollBox(TComponent *AOwner)
    : TCustomControl(AOwner), FHorz(this), FVert(this),
      FHorzBar(new QScrollBar(Qt::Horizontal, this)), FVertBar(new QScrollBar(Qt::Vertical, this)) {
  // Qt shows child widgets along with their parent unless they were hidden explicitly.
  FHorzBar->hide();
  FVertBar->hide();
  QObject::connect(FHorzBar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!FUpdatingBars) CallGuarded(this, [&] { FHorz.SetPosition(value); });
  });
  QObject::connect(FVertBar, &QScrollBar::valueChanged, this, [this](int value) {
    if (!FUpdatingBars) CallGuarded(this, [&] { FVert.SetPosition(value); });
  });
  SetParentColor(true);
  SetBounds(Left(), Top(), 185, 41);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  UpdateScrollBars();
  Realign();
  Invalidate();
}

void TScrollBox::SetAutoScroll(bool Value) {
  if (FAutoScroll == Value) return;
  FAutoScroll = Value;
  UpdateScrollBars();
}

TRect TScrollBox::ClientRect() const {
  TRect r = TCustomControl::ClientRect();
  // isVisibleTo also counts a bar while the box itself is not shown yet, so the layout is right
  // beforehand.
  if (FVertBar->isVisibleTo(this)) r.Right -= FVertBar->sizeHint().width();
  if (FHorzBar->isVisibleTo(this)) r.Bottom -= FHorzBar->sizeHint().height();
  r.Right = std::max(r.Left, r.Right);
  r.Bottom = std::max(r.Top, r.Bottom);
  return r;
}

void TScrollBox::PaintBorder() {
  if (FBorderStyle != bsSingle) return;
  TRect r = Rect(0, 0, width(), height());
  Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
  Frame3D(Canvas(), r, cl3DDkShadow, cl3DLight, 1);
}

void TScrollBox::Resize() {
  TCustomControl::Resize();
  UpdateScrollBars();
}

void TScrollBox::Loaded() {
  TCustomControl::Loaded();
  UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
  if (FUpdatingBars) return;
  {
    const TScopedValue updating(FUpdatingBars, true);
    if (FAutoScroll) {
      int right = 0, bottom = 0;
      for (int i = 0; i < ControlCount(); ++i) {
        TControl *control = Controls(i);
        if (!control->Visible()) continue;
        // Adding the position undoes the scrolling: a control at Left -30, 100 wide, at position
        // 50 ends at 120 in the unscrolled area.
        right = std::max(right, control->Left() + control->Width() + FHorz.Position());
        bottom = std::max(bottom, control->Top() + control->Height() + FVert.Position());
      }
      // SetRange's own call back here returns at once: the bars are being
      // updated.
      FHorz.SetRange(right > 0 ? right + FHorz.Margin() : 0);
      FVert.SetRange(bottom > 0 ? bottom + FVert.Margin() : 0);
    }
    int inset = BorderInset();
    int outerW = width() - 2 * inset, outerH = height() - 2 * inset;
    int barW = FVertBar->sizeHint().width(), barH = FHorzBar->sizeHint().height();
    // Showing one bar takes room from the other direction, so decide twice.
    bool showV = false, showH = false;
    // With 100 by 100 outside, bars 16 thick and ranges 90 by 120, the first pass shows only the
    // vertical bar; the second finds 90 > 84 and shows both.
    for (int pass = 0; pass < 2; ++pass) {
      showH = FHorz.Visible() && FHorz.Range() > outerW - (showV ? barW : 0);
      showV = FVert.Visible() && FVert.Range() > outerH - (showH ? barH : 0);
    }
    int clientW = outerW - (showV ? barW : 0), clientH = outerH - (showH ? barH : 0);
    FHorzBar->setVisible(showH);
    FVertBar->setVisible(showV);
    FHorzBar->setGeometry(inset, inset + clientH, std::max(0, clientW), barH);
    FVertBar->setGeometry(inset + clientW, inset, barW, std::max(0, clientH));
    // A range of 300 in a client width of 200 allows positions 0 to 100. Lowering the maximum may
    // change the native value; that signal is ignored here, and the SetPosition calls below move
    // the controls.
    FHorzBar->setRange(0, std::max(0, FHorz.Range() - clientW));
    FHorzBar->setPageStep(std::max(1, clientW));
    FVertBar->setRange(0, std::max(0, FVert.Range() - clientH));
    FVertBar->setPageStep(std::max(1, clientH));
  }
  // A range that shrank may leave the controls scrolled too far.
  FHorz.SetPosition(std::min(FHorz.Position(), FHorzBar->maximum()));
  FVert.SetPosition(std::min(FVert.Position(), FVertBar->maximum()));
}

int TScrollBox::ClampPosition(const TControlScrollBar *Bar, int Position) const {
  const QScrollBar *bar = Bar == &FHorz ? FHorzBar : FVertBar;
  return std::clamp(Position, 0, std::max(0, bar->maximum()));
}

void TScrollBox::PositionChanged(const TControlScrollBar *Bar, int Delta) {
  QScrollBar *bar = Bar == &FHorz ? FHorzBar : FVertBar;
  // After a user's drag the native bar already holds the value; only a position set by code or
  // clamped has to be written to it.
  if (bar->value() != Bar->Position()) {
    const TScopedValue updating(FUpdatingBars, true);
    bar->setValue(Bar->Position());
  }
  if (Delta == 0) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *control = Controls(i);
    if (Bar == &FHorz)
      control->SetLeft(control->Left() + Delta);
    else
      control->SetTop(control->Top() + Delta);
  }
}

} // namespace lp
