// Menus: menu items and the popup menu that controls open on a right click
// (TControl::SetPopupMenu).
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <vector>

class QMenu;

namespace lp {

// One menu entry. Caption "-" makes a separator line; "&" marks the access
// key. An item may hold sub-items (a submenu); the parent item references
// them and deletes those still in it when it is deleted, while their owner
// (usually the form) may delete them first: an item leaves its parent's list
// when it dies.
class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent *AOwner);
  ~TMenuItem() override;

  const String &Caption() const { return FCaption; }
  void SetCaption(const String &Value) { FCaption = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  bool IsLine() const { return FCaption == QLatin1String("-"); }

  // Sub-items in menu order. Add appends Item (precondition: not null and in
  // no other item); Remove takes it out without deleting it.
  int Count() const { return static_cast<int>(FItems.size()); }
  // Precondition: 0 <= Index < Count(); otherwise throws EListError.
  TMenuItem *Items(int Index) const;
  void Add(TMenuItem *Item);
  void Remove(TMenuItem *Item);
  TMenuItem *Parent() const { return FParent; }

  // Runs OnClick (as choosing the item does) when the item is enabled.
  virtual void Click();
  TNotifyEvent OnClick;

private:
  TMenuItem *FParent = nullptr;
  std::vector<TMenuItem *> FItems;
  String FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
};

// A popup menu. Items() is the root item that holds the entries; it belongs to
// the menu. Popup shows the visible entries, waits until the menu closes, then
// runs the chosen item's OnClick (an exception there goes to the application's
// error box). OnPopup runs before the menu shows.
class TPopupMenu : public TCustomPopupMenu {
public:
  explicit TPopupMenu(TComponent *AOwner);
  ~TPopupMenu() override;

  // The root item (part of the menu, alive as long as the menu).
  TMenuItem *Items() { return &FItems; }
  const TMenuItem *Items() const { return &FItems; }
  void Popup(int X, int Y) override;

  TNotifyEvent OnPopup;

private:
  TMenuItem FItems{nullptr};
};

} // namespace lp

#include "HeaderEnd.h"
