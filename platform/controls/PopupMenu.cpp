#include "PopupMenu.h"

#include "NestedLoop.h"
#include "SysUtils.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace lp {

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Sub-items still here die with their parent item; each leaves this list
  // (and its owner's) itself.
  while (!FItems.empty()) delete FItems.back();
  if (FParent) FParent->Remove(this);
}

TMenuItem *TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[static_cast<std::size_t>(Index)];
}

void TMenuItem::Add(TMenuItem *Item) {
  if (Item->FParent) Item->FParent->Remove(Item);
  Item->FParent = this;
  FItems.push_back(Item);
}

void TMenuItem::Remove(TMenuItem *Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

void TMenuItem::Click() {
  if (FEnabled) Fire(OnClick, this);
}

// ---------------------------------------------------------------------------
// TPopupMenu

namespace {

// Fills a Qt menu from an item's visible sub-items; the chosen action's data
// is the item it stands for.
void FillMenu(QMenu *menu, const TMenuItem *parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem *item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu->addSeparator();
    } else if (item->Count() > 0) {
      QMenu *sub = menu->addMenu(item->Caption());
      sub->setEnabled(item->Enabled());
      FillMenu(sub, item);
    } else {
      QAction *action = menu->addAction(item->Caption());
      action->setEnabled(item->Enabled());
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      action->setData(QVariant::fromValue(static_cast<void *>(item)));
    }
  }
}

} // namespace

void TCustomPopupMenu::SetPopupComponent(TComponent *Value) {
  FPopupComponent = Value;
  // The link stays after another control opens the menu; either side's
  // death clears it.
  if (Value) FreeNotification(Value);
}

void TCustomPopupMenu::Notification(TComponent *AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

TPopupMenu::TPopupMenu(TComponent *AOwner) : TCustomPopupMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int X, int Y) {
  // OnPopup, and the menu's own event loop, may destroy this menu.
  TNestedLoop nested({this});
  Fire(OnPopup, this);
  if (!nested.Survived()) return;
  QMenu menu;
  menu.setObjectName(Name());
  FillMenu(&menu, &FItems);
  if (menu.isEmpty()) return;
  QAction *chosen = nested.Run([&] { return menu.exec(QPoint(X, Y)); });
  if (!chosen || !nested.Survived()) return;
  // The item may have died while the menu ran its own loop; look it up again.
  auto *item = static_cast<TMenuItem *>(chosen->data().value<void *>());
  std::vector<const TMenuItem *> stack{&FItems};
  while (!stack.empty()) {
    const TMenuItem *parent = stack.back();
    stack.pop_back();
    for (int i = 0; i < parent->Count(); ++i) {
      if (parent->Items(i) == item) {
        item->Click();
        return;
      }
      stack.push_back(parent->Items(i));
    }
  }
}

} // namespace lp
