// The component model: ownership by an owner component, names, the loading
// state, free notifications, and notify events.
#pragma once

#include "HeaderBegin.h"

#include "System.h"

#include <functional>
#include <vector>

namespace lp {

// Root of every class of the layer. Virtual destruction only; no reflection.
class TObject {
public:
  TObject() = default;
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;
  virtual ~TObject();
};

// Notify event: called with the component that raised it. An unassigned
// event (empty std::function) is skipped by whoever raises it.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// Binds a method of an object (usually a form) to an event:
//   Next->OnClick = Bind(this, &TForm1::NextClick);
// The object must outlive every call of the returned handler; forms own the
// components whose events they bind, so this holds for form handlers.
template <class C, class B, class R, class... Args>
std::function<R(Args...)> Bind(C *object, R (B::*method)(Args...)) {
  B *target = object; // the method may belong to a base class of the form
  return [target, method](Args... args) -> R {
    return (target->*method)(std::forward<Args>(args)...);
  };
}

// Raises an event: calls it when assigned, does nothing otherwise.
template <class F, class... Args> void Fire(const std::function<F> &event, Args &&...args) {
  if (event) event(std::forward<Args>(args)...);
}

// Component state flags, combined in a TComponentState bit set.
enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,    // being built from its stored form description
  csDesigning = 1u << 1,  // never set by the programs; kept for component code
  csDestroying = 1u << 2, // its destructor has started
};
using TComponentState = unsigned;

// What Notification reports about a component.
enum TOperation { opInsert, opRemove };

// A component: has an optional owner, which destroys it, and a name unique
// among the owner's components (compared case-insensitively).
//
// Ownership: the owner deletes each owned component exactly once, newest
// first, when the owner is destroyed or DestroyComponents is called. A
// component deleted by anyone else first removes itself from its owner's list,
// so no dangling entry is left whichever side goes first.
class TComponent : public TObject {
public:
  // Inserts the new component into AOwner's list (AOwner may be null: then
  // whoever created it deletes it). A component created while its owner is
  // loading is loading as well until the loader finishes (FinishLoading).
  explicit TComponent(TComponent *AOwner);
  // Destroys every owned component, notifies components that asked for free
  // notification, then leaves the owner's list.
  ~TComponent() override;

  TComponent *Owner() const { return FOwner; }

  // The component's name; empty means unnamed. SetName throws EComponentError
  // "'%s' is not a valid component name" for a text that is not an
  // identifier, and "A component named %s already exists" when another
  // component of the same owner has that name in any letter case; the name is
  // then unchanged.
  const String &Name() const { return FName; }
  void SetName(const String &NewName);

  // Owned components in the order they were inserted (creation order).
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Precondition: 0 <= Index < ComponentCount(); otherwise throws EListError.
  TComponent *Components(int Index) const;
  // Index of this component in its owner's list, -1 without owner.
  int ComponentIndex() const;

  // The owned component with this name, compared case-insensitively; null
  // when none (also for an empty name). Looks at directly owned components only.
  TComponent *FindComponent(const String &AName) const;

  // Deletes every owned component, newest first. Safe when a component's
  // destructor deletes other owned components.
  void DestroyComponents();

  // Moves a component into this component's list (taking it from its old
  // owner's). Precondition: AComponent is not null.
  void InsertComponent(TComponent *AComponent);
  // Takes a component out of this component's list without deleting it; it
  // then has no owner. Does nothing when this is not its owner.
  void RemoveComponent(TComponent *AComponent);

  TComponentState ComponentState() const { return FComponentState; }
  bool IsLoading() const { return (FComponentState & csLoading) != 0; }
  bool IsDestroying() const { return (FComponentState & csDestroying) != 0; }

  // The loading protocol: the root (a form) sets its loading state before its
  // constructor builds its components; FinishLoading then clears the state of
  // the root and of everything it owns (recursively) and calls Loaded on each,
  // the root first, then the owned components in creation order.
  void BeginLoading();
  void FinishLoading();

  // Asks to be told (Notification with opRemove) when AComponent is destroyed.
  // Works in both directions; cleared automatically when either side dies.
  void FreeNotification(TComponent *AComponent);
  void RemoveFreeNotification(TComponent *AComponent);

  // Free-form integer for programs; the layer never reads it.
  int Tag = 0;

protected:
  // Called once after the component and its owner's other components were
  // built and their stored properties set. Overrides call the base first.
  virtual void Loaded();
  // Called on the owner when a component is inserted into or removed from its
  // list, and on every component that asked for free notification when the
  // other one is destroyed. Overrides must clear references to AComponent.
  virtual void Notification(TComponent *AComponent, TOperation Operation);
  // Marks the component as being destroyed; destructors of derived classes
  // that tear down early (controls) call it first.
  void Destroying() { FComponentState |= csDestroying; }
  // Tells every free-notification partner that this component goes away and
  // forgets them. The destructor does it; controls do it earlier, while their
  // widget is still whole.
  void RemoveFreeNotifications();
  void SetComponentStateFlag(TComponentStateFlag flag, bool on);

private:
  TComponent *NextLoading();
  void RemoveNotification(TComponent *AComponent);

  TComponent *FOwner = nullptr;
  String FName;
  std::vector<TComponent *> FComponents;
  std::vector<TComponent *> FFreeNotifies;
  TComponentState FComponentState = 0;
};

// Builds T under the loading protocol: constructs it (its constructor calls
// BeginLoading on itself if it is a root, as forms do), then FinishLoading.
// The caller (or the owner) owns the result.
// When a Loaded step throws, the object is deleted and the exception goes on.
template <class T, class... Args> T *CreateLoaded(Args &&...args) {
  T *object = new T(std::forward<Args>(args)...);
  try {
    object->FinishLoading();
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

} // namespace lp

#include "HeaderEnd.h"
