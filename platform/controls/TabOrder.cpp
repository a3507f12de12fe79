// The keyboard order: each windowed control's place among its siblings,
// handed to Qt as one chain per form.
#include "Controls.h"

#include "Form.h"

#include <algorithm>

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

} // namespace lp
