// The keyboard order: each windowed control's place among its siblings,
// handed to Qt as one chain per form.
#include "Controls.h"

#include "Form.h"

#include <QApplication>
#include <algorithm>
#include <utility>

namespace lp {

int TWinControl::TabOrder() const {
  TWinControl *p = Parent();
  if (!p) return -1;
  const auto it = std::find(p->FTabList.begin(), p->FTabList.end(), this);
  return it == p->FTabList.end() ? -1 : static_cast<int>(it - p->FTabList.begin());
}

void TWinControl::SetTabOrder(int Value) {
  TWinControl *p = Parent();
  if (!p) return;
  auto &list = p->FTabList;
  std::erase(list, this);
  const int pos = std::clamp(Value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + pos, this);
  if (TCustomForm *form = GetParentForm(); form && form->isVisible()) form->ApplyTabOrder();
}

void TWinControl::SetTabStop(bool Value) {
  FTabStop = Value;
  const Qt::FocusPolicy policy = Value ? Qt::StrongFocus : Qt::NoFocus;
  if (FNative)
    FNative->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
  else
    setFocusPolicy(policy);
}

void TWinControl::ApplyTabOrder() {
  std::vector<QWidget *> chain;
  std::vector<TWinControl *> stack(FTabList.rbegin(), FTabList.rend());
  while (!stack.empty()) {
    TWinControl *c = stack.back();
    stack.pop_back();
    QWidget *w = c->FNative ? c->FNative : c;
    if (w->focusPolicy() != Qt::NoFocus) chain.push_back(w);
    stack.insert(stack.end(), c->FTabList.rbegin(), c->FTabList.rend());
  }
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// ---------------------------------------------------------------------------
// The ring Tab walks. Qt's own focus chain is not used for it: a control that
// hosts a native widget would stay a stop of its own there beside the widget,
// and drawn controls (speed buttons) have no place in it at all.

bool TControl::IsTabStop() const {
  return (focusPolicy() & Qt::TabFocus) && isVisible() && isEnabled();
}

bool TWinControl::IsTabStop() const {
  return TabStop() && CanFocus();
}

std::vector<TControl *> TWinControl::TabOrderList() const {
  std::vector<TControl *> list;
  AppendTabOrder(list);
  return list;
}

void TWinControl::AppendTabOrder(std::vector<TControl *> &List) const {
  std::vector<TControl *> drawn;
  for (QObject *child : children()) {
    auto *c = dynamic_cast<TControl *>(child);
    if (c && !dynamic_cast<TWinControl *>(c) && (c->focusPolicy() & Qt::TabFocus))
      drawn.push_back(c);
  }
  std::stable_sort(drawn.begin(), drawn.end(), [](const TControl *a, const TControl *b) {
    return std::pair(a->Top(), a->Left()) < std::pair(b->Top(), b->Left());
  });
  List.insert(List.end(), drawn.begin(), drawn.end());
  for (TWinControl *c : FTabList) {
    List.push_back(c);
    c->AppendTabOrder(List);
  }
}

bool TWinControl::SelectNext(bool GoForward) {
  const std::vector<TControl *> list = TabOrderList();
  const int count = static_cast<int>(list.size());
  if (count == 0) return false;
  // The control that holds the focus: the focused widget itself, or the
  // control whose native widget (or a part of it) it is.
  int current = -1;
  for (QWidget *w = QApplication::focusWidget(); w && current < 0 && w != this;
       w = w->parentWidget()) {
    const auto it = std::find(list.begin(), list.end(), dynamic_cast<TControl *>(w));
    if (it != list.end()) current = static_cast<int>(it - list.begin());
  }
  if (current < 0) current = GoForward ? count - 1 : 0;
  const int step = GoForward ? 1 : count - 1;
  for (int i = 1; i <= count; ++i) {
    TControl *c = list[static_cast<std::size_t>((current + i * step) % count)];
    if (!c->IsTabStop()) continue;
    const Qt::FocusReason reason = GoForward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (auto *w = dynamic_cast<TWinControl *>(c))
      w->FocusFor(reason);
    else
      c->setFocus(reason);
    return true;
  }
  return false;
}

bool TControl::focusNextPrevChild(bool Next) {
  if (TCustomForm *form = GetParentForm()) return form->SelectNext(Next);
  return QWidget::focusNextPrevChild(Next);
}

} // namespace lp
