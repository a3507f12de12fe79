/*
 * Maintains the tree of owned components and reports changes in it. Insertion, removal and
 * destruction keep a child's FOwner and its owner's list in step, while FFreeNotifies links
 * partners in both directions, inside or outside the tree. The loading flag is taken over from the
 * owner at construction and cleared one component at a time by FinishLoading. A dying component
 * marks itself, tells its partners, deletes its children and then leaves its owner, in that order.
 */
#include "Classes.h"

#include "SysUtils.h"

#include <algorithm>

namespace lp {

TObject::~TObject() = default;

TComponent::TComponent(TComponent *AOwner) {
  if (AOwner) {
    if (AOwner->IsLoading()) FComponentState |= csLoading;
    // Calls the owner's Notification before the constructors of derived classes have run, so an
    // override may rely only on the TComponent part of the new component.
    AOwner->InsertComponent(this);
  }
}

TComponent::~TComponent() {
  Destroying();
  // The derived parts are already gone here; a partner told now may compare the pointer but not
  // use it as its former class.
  RemoveFreeNotifications();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

namespace {
// ASCII only, with no digit in front: "Box_2" passes, "2Box" does not.
bool IsIdentifier(const String &s) {
  if (s.isEmpty()) return false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    const bool digit = c >= u'0' && c <= u'9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}
} // namespace

void TComponent::SetName(const String &NewName) {
  if (NewName == FName) return;
  if (!NewName.isEmpty() && !IsIdentifier(NewName))
    throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
  if (FOwner && !NewName.isEmpty()) {
    TComponent *other = FOwner->FindComponent(NewName);
    // Renaming "Edit" to "EDIT" finds this very component, which is no clash.
    if (other && other != this)
      throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
  }
  FName = NewName;
}

TComponent *TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  const auto &list = FOwner->FComponents;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent *TComponent::FindComponent(const String &AName) const {
  if (AName.isEmpty()) return nullptr;
  for (TComponent *c : FComponents)
    if (c->FName.compare(AName, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

void TComponent::DestroyComponents() {
  // Each deletion may delete further owned components (a control deleting the
  // helpers it owns through us), so take one at a time from the end.
  while (!FComponents.empty()) {
    TComponent *c = FComponents.back();
    FComponents.pop_back();
    // With no owner set, the child's destructor skips RemoveComponent, which would search this
    // list again and could raise opRemove.
    c->FOwner = nullptr;
    delete c;
  }
}

void TComponent::InsertComponent(TComponent *AComponent) {
  if (AComponent->FOwner == this) return;
  // Leaving the old list first keeps a component in one list at most, so only one owner deletes
  // it.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  AComponent->FOwner = nullptr;
  if (!IsDestroying()) Notification(AComponent, opRemove);
}

void TComponent::BeginLoading() {
  FComponentState |= csLoading;
}

// The first component of this tree (this, then owned components depth first
// in creation order) that still waits for Loaded. Searching afresh each time
// keeps the walk safe when a Loaded step creates or deletes components.
TComponent *TComponent::NextLoading() {
  if (IsLoading()) return this;
  for (TComponent *c : FComponents)
    if (TComponent *found = c->NextLoading()) return found;
  return nullptr;
}

void TComponent::FinishLoading() {
  while (TComponent *c = NextLoading()) {
    // Cleared before the call so an override that forgets the base call
    // cannot make the loop spin.
    c->FComponentState &= ~csLoading;
    // Loaded may delete c, so c is not touched afterwards. If it throws, the components not yet
    // reached keep csLoading.
    c->Loaded();
  }
}

void TComponent::Loaded() {
  FComponentState &= ~csLoading;
}

void TComponent::Notification(TComponent *, TOperation) {}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) {
  if (on)
    FComponentState |= flag;
  else
    FComponentState &= ~flag;
}

void TComponent::FreeNotification(TComponent *AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  // Both sides record the link, so whichever dies first can find the survivor and erase itself
  // there.
  auto &theirs = AComponent->FFreeNotifies;
  if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveNotification(TComponent *AComponent) {
  std::erase(FFreeNotifies, AComponent);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications() {
  // Each link is cut on both sides before the call, and the list is read afresh each turn, so a
  // Notification may delete other partners. A second run, as in the destructor after an early one,
  // finds the list empty.
  while (!FFreeNotifies.empty()) {
    TComponent *other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
}

} // namespace lp
