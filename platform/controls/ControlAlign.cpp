// Alignment: how a windowed control lays out its aligned children.
#include "Controls.h"

#include "ScopedValue.h"

#include <algorithm>

namespace lp {

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::RequestAlign() {
  if (TControl *p = Parent()) p->AlignChildren(this);
}

void TWinControl::Realign() {
  AlignNow(nullptr);
}

void TWinControl::AlignNow(TControl *Moved) {
  // SetBounds on an aligned child asks this parent to align again, so the flag ends a nested pass
  // before it can recurse.
  if (FAligning || IsDestroying()) return;
  const TScopedValue aligning(FAligning, true);
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(Moved, r);
}

void TWinControl::AdjustClientRect(TRect &) const {}

void TWinControl::AlignControls(TControl *Moved, TRect &R) {
  std::vector<TControl *> all;
  for (QObject *child : children())
    if (auto *c = dynamic_cast<TControl *>(child);
        c && !c->IsDestroying() && c->Visible() && c->Align() != alNone)
      all.push_back(c);
  if (all.empty()) return;
  // The control that moved goes first, so it wins ties with the others.
  if (Moved) {
    auto it = std::find(all.begin(), all.end(), Moved);
    // Only the moved control jumps ahead; the rest keep their order, so A, B, C with C moved
    // becomes C, A, B.
    if (it != all.end()) std::rotate(all.begin(), it, it + 1);
  }
  // Order decides who gets the corners: top and bottom controls span the full width, left and
  // right share the height that remains, and client controls come last.
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl *> list;
    for (TControl *c : all)
      if (c->Align() == align) list.push_back(c);
    // The far edge is negated so the outermost control sorts first: bottom edges 100 and 80 give
    // -100 and -80, and 100 keeps its place at the border.
    auto key = [align](TControl *c) {
      switch (align) {
      case alTop:
        return c->Top();
      case alBottom:
        return -(c->Top() + c->Height());
      case alLeft:
        return c->Left();
      case alRight:
        return -(c->Left() + c->Width());
      default:
        return 0;
      }
    };
    // Stability matters: equal keys keep the order of the list, which is what lets the moved
    // control win.
    std::stable_sort(list.begin(), list.end(),
                     [&](TControl *a, TControl *b) { return key(a) < key(b); });
    for (TControl *c : list) {
      const int w = c->Width(), h = c->Height();
      switch (align) {
      case alTop:
        c->SetBounds(R.Left, R.Top, R.Width(), h);
        R.Top += h;
        break;
      case alBottom:
        c->SetBounds(R.Left, R.Bottom - h, R.Width(), h);
        R.Bottom -= h;
        break;
      case alLeft:
        c->SetBounds(R.Left, R.Top, w, R.Height());
        R.Left += w;
        break;
      case alRight:
        c->SetBounds(R.Right - w, R.Top, w, R.Height());
        R.Right -= w;
        break;
      default:
        // R is not reduced here, so several client controls all get the same rectangle.
        c->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        break;
      }
      // A 50 high top control in a 30 high area would leave R inverted; clamping gives later
      // controls zero height instead.
      if (R.Bottom < R.Top) R.Bottom = R.Top;
      if (R.Right < R.Left) R.Right = R.Left;
    }
  }
}

} // namespace lp
