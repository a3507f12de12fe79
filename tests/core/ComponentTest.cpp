// The component model: ownership in every destruction order, names, the
// loading protocol, free notification and events.
#include "Classes.h"
#include "ErrorLog.h"
#include "NestedLoop.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace lp;

namespace {

// Records its Loaded call and its destruction in a shared log.
class TProbe : public TComponent {
public:
  // The log is kept by reference and written to even by the destructor, so it has to outlive the
  // probe. That is why the tests declare it before any probe on the stack.
  TProbe(TComponent *owner, const char *name, std::vector<std::string> &log)
      : TComponent(owner), FLog(log) {
    SetName(QString::fromLatin1(name));
  }
  // Runs before the base destructor, which destroys the owned components. An owner is therefore
  // logged ahead of what it owns.
  ~TProbe() override { FLog.push_back("~" + Name().toStdString()); }
  std::function<void()> OnLoaded;
  TComponent *Watched = nullptr;

protected:
  // Logs before calling the hook, so whatever the hook causes comes later in the log: "Loaded A"
  // stands before "~B" when A's hook deletes B.
  void Loaded() override {
    TComponent::Loaded();
    FLog.push_back("Loaded " + Name().toStdString());
    if (OnLoaded) OnLoaded();
  }
  // Compares only the address of c. The partner's own destructor body has already run by then, as
  // "~Watched" ahead of "Watcher lost a partner" shows, so nothing of its probe part may be used.
  void Notification(TComponent *c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Watched) {
      Watched = nullptr;
      FLog.push_back(Name().toStdString() + " lost a partner");
    }
  }

private:
  std::vector<std::string> &FLog;
};

// Deletes another component from its own destructor.
class TTakesSibling : public TProbe {
public:
  using TProbe::TProbe;
  // Stays null unless a test sets it, and deleting null does nothing.
  TComponent *Sibling = nullptr;
  ~TTakesSibling() override { delete Sibling; }
};

// ComponentCount is 2 because A1 belongs to A and not to the root. The root logs first, then its
// list goes from the newest, B, to A, and A takes A1 along last.
TEST(Component, OwnerDestroysOwnedNewestFirst) {
  std::vector<std::string> log;
  auto *root = new TProbe(nullptr, "Root", log);
  auto *a = new TProbe(root, "A", log);
  new TProbe(a, "A1", log);
  new TProbe(root, "B", log);
  EXPECT_EQ(root->ComponentCount(), 2);
  delete root;
  EXPECT_EQ(log, (std::vector<std::string>{"~Root", "~B", "~A", "~A1"}));
}

TEST(Component, OwnedDeletedFirstLeavesNoEntry) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  auto *a = new TProbe(&root, "A", log);
  auto *b = new TProbe(&root, "B", log);
  delete a;
  // Asserted rather than expected, because the next line reads entry 0.
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0), b);
  // Indexes close up after a removal: B moves from 1 to 0.
  EXPECT_EQ(b->ComponentIndex(), 0);
  EXPECT_EQ(root.FindComponent("A"), nullptr);
}

// The taker is newer, so the root destroys it first, and its destructor deletes First while the
// root is still working through its list. First has to leave that list at once or it would be
// deleted twice.
TEST(Component, DestructorDeletingASiblingIsSafe) {
  std::vector<std::string> log;
  auto *root = new TProbe(nullptr, "Root", log);
  auto *first = new TProbe(root, "First", log);
  auto *taker = new TTakesSibling(root, "Taker", log);
  taker->Sibling = first;
  delete root; // ASan reports a double free here if the list is not kept right
  // The taker's own destructor body runs before its probe part logs.
  EXPECT_EQ(log, (std::vector<std::string>{"~Root", "~First", "~Taker"}));
}

// The root is only emptied and lives on, so "~Root" is not yet in the log when it is compared.
TEST(Component, DestroyComponentsEmptiesTheList) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  new TProbe(&root, "A", log);
  new TProbe(&root, "B", log);
  root.DestroyComponents();
  EXPECT_EQ(root.ComponentCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"~B", "~A"}));
}

TEST(Component, InsertAndRemoveMoveBetweenOwners) {
  std::vector<std::string> log;
  TProbe one(nullptr, "One", log), two(nullptr, "Two", log);
  auto *c = new TProbe(&one, "C", log);
  // Inserting is enough to move the component: it leaves its former owner without a
  // RemoveComponent call.
  two.InsertComponent(c);
  EXPECT_EQ(one.ComponentCount(), 0);
  EXPECT_EQ(c->Owner(), &two);
  two.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  // Without an owner nobody else destroys the component.
  delete c;
}

TEST(Component, FindComponentIgnoresLetterCase) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  auto *panel = new TProbe(&root, "Panel1", log);
  auto *edit = new TProbe(&root, "EditTitle", log);
  // The last two rows are limits of the search: an empty text finds nothing, and the root does not
  // find itself because only owned components are searched.
  const struct {
    const char *query;
    TComponent *expected;
  } rows[] = {{"Panel1", panel},       {"PANEL1", panel}, {"panel1", panel}, {"edittitle", edit},
              {"EditTitle2", nullptr}, {"", nullptr},     {"Root", nullptr}};
  for (const auto &row : rows)
    EXPECT_EQ(root.FindComponent(QString::fromLatin1(row.query)), row.expected) << row.query;
}

TEST(Component, BadNamesAreRefusedAndTheNameKept) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  new TProbe(&root, "Panel1", log);
  auto *other = new TProbe(&root, "Other", log);
  // The first name is well formed but clashes with Panel1, since names are compared without regard
  // to case. The message repeats the name as it was asked for, not as the existing component
  // spells it.
  const struct {
    const char *name;
    const char *message;
  } rows[] = {{"PANEL1", "A component named PANEL1 already exists"},
              {"1Panel", "'1Panel' is not a valid component name"},
              {"Pan el", "'Pan el' is not a valid component name"}};
  for (const auto &row : rows) {
    try {
      other->SetName(QString::fromLatin1(row.name));
      // Reached only if SetName did not throw.
      ADD_FAILURE() << row.name << " was accepted";
    } catch (const EComponentError &e) {
      EXPECT_EQ(e.Message().toStdString(), row.message) << row.name;
    }
    EXPECT_EQ(other->Name(), "Other") << row.name;
  }
}

TEST(Component, LoadingRunsLoadedRootFirstThenCreationOrder) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  // Has to precede the creation of the children, which are loading because the root is. A1 is
  // included although its owner is A.
  root.BeginLoading();
  auto *a = new TProbe(&root, "A", log);
  auto *a1 = new TProbe(a, "A1", log);
  auto *b = new TProbe(&root, "B", log);
  EXPECT_TRUE(a->IsLoading() && a1->IsLoading() && b->IsLoading());
  // A component made during a Loaded step is not loading and gets no Loaded.
  a->OnLoaded = [&] { EXPECT_FALSE((new TProbe(a, "Late", log))->IsLoading()); };
  root.FinishLoading();
  // The missing "Loaded Late" shows that a component added by a hook is not picked up by the pass
  // already running.
  EXPECT_EQ(log, (std::vector<std::string>{"Loaded Root", "Loaded A", "Loaded A1", "Loaded B"}));
  EXPECT_FALSE(root.IsLoading() || a->IsLoading() || a1->IsLoading() || b->IsLoading());
}

TEST(Component, ComponentsMadeOutsideLoadingAreNotLoading) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  EXPECT_FALSE((new TProbe(&root, "A", log))->IsLoading());
}

// B is waiting for its own Loaded when A's hook deletes it. FinishLoading must drop it rather than
// call into a dead object, so the log has "~B" and no "Loaded B".
TEST(Component, LoadedMayDeleteALaterComponent) {
  std::vector<std::string> log;
  TProbe root(nullptr, "Root", log);
  root.BeginLoading();
  auto *a = new TProbe(&root, "A", log);
  auto *b = new TProbe(&root, "B", log);
  a->OnLoaded = [&] { delete b; };
  root.FinishLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"Loaded Root", "Loaded A", "~B"}));
}

TEST(Component, FreeNotificationClearsReferencesBothWays) {
  std::vector<std::string> log;
  auto *watcher = new TProbe(nullptr, "Watcher", log);
  auto *watched = new TProbe(nullptr, "Watched", log);
  watcher->Watched = watched;
  // Neither probe owns the other, so this registration is the only tie through which the watcher
  // hears of the deletion.
  watcher->FreeNotification(watched);
  delete watched;
  EXPECT_EQ(watcher->Watched, nullptr);
  // The other direction: the watcher dies first and the watched one must not
  // call back into it.
  auto *again = new TProbe(nullptr, "Again", log);
  // Watched is not set to this one, so the log would not show a stray call; the point is that the
  // deletion after the watcher's death passes without touching it.
  watcher->FreeNotification(again);
  delete watcher;
  delete again;
  EXPECT_EQ(log,
            (std::vector<std::string>{"~Watched", "Watcher lost a partner", "~Watcher", "~Again"}));
}

TEST(Component, CreateLoadedDeletesWhenLoadedThrows) {
  // The constructor enters the loading state and Loaded throws, so the failure comes after
  // construction has finished. The object then has to be deleted explicitly, since C++ cleans up
  // by itself only when a constructor throws.
  struct TFailing : TComponent {
    explicit TFailing(int *deaths) : TComponent(nullptr), Deaths(deaths) { BeginLoading(); }
    ~TFailing() override { ++*Deaths; }
    void Loaded() override { throw Exception("no"); }
    // Points to a counter in the test, because the object is gone by the time it is read.
    int *Deaths;
  };
  int deaths = 0;
  EXPECT_THROW(CreateLoaded<TFailing>(&deaths), Exception);
  EXPECT_EQ(deaths, 1);
}

// Deliberately has no base class: a handler's object need not be a TObject.
class THandlerHolder {
public:
  void Clicked(TObject *Sender) { Senders.push_back(Sender); }
  std::vector<TObject *> Senders;
};

TEST(Events, BoundMethodGetsTheSenderAndUnassignedIsSkipped) {
  THandlerHolder form;
  TNotifyEvent event;
  TObject sender;
  Fire(event, &sender); // unassigned: nothing happens
  event = Bind(&form, &THandlerHolder::Clicked);
  Fire(event, &sender);
  // Exactly one sender also proves that the earlier call on the empty event reached nobody.
  EXPECT_EQ(form.Senders, std::vector<TObject *>{&sender});
}

TEST(Events, HandlersWithInOutArgumentsAndBaseClassMethods) {
  struct TBase {
    void KeyPress(TObject *, char &key) { key = 'X'; }
  };
  struct TDerived : TBase {};
  TDerived form;
  // The method pointer has the type of the base class while the object is of the derived one, so
  // Bind has to accept two different classes. The key must travel by reference through Bind and
  // Fire, or it would still be 'a' afterwards.
  std::function<void(TObject *, char &)> event = Bind(&form, &TBase::KeyPress);
  char key = 'a';
  Fire(event, nullptr, key);
  EXPECT_EQ(key, 'X');
}

// Covers three kinds of throw: the library's own exception, a standard one and a plain int, which
// has no text and is reported as "Unknown error". Each call returns normally, so the code after it
// runs.
TEST(Events, CallGuardedReportsAndStops) {
  TErrorLog errors;
  TObject sender;
  bool after = false;
  CallGuarded(&sender, [] { throw EConvertError("'x' is not a valid integer value"); });
  CallGuarded(&sender, [] { throw std::runtime_error("plain"); });
  CallGuarded(nullptr, [] { throw 42; });
  after = true;
  EXPECT_EQ(errors.Messages,
            QStringList({"'x' is not a valid integer value", "plain", "Unknown error"}));
  EXPECT_EQ(errors.Senders, (std::vector<TObject *>{&sender, &sender, nullptr}));
  EXPECT_TRUE(after);
}

// ---------------------------------------------------------------------------
// TNestedLoop: what survived a nested loop, and whether a loop runs.

TEST(NestedLoop, TellsWhetherEveryHeldComponentSurvived) {
  // Owner owns A and B; C stands alone. Each row holds A and C (and a null,
  // which is skipped) and lets the loop's body delete something.
  const struct {
    const char *name;
    int kill; // 0 nothing, 1 A, 2 B, 3 the owner, 4 C
    bool survived;
  } rows[] = {
      {"nothing dies", 0, true},
      {"a held component dies", 1, false},
      {"a component nobody holds dies", 2, true},
      {"the owner of a held component dies", 3, false},
      {"another held component dies", 4, false},
  };
  for (const auto &row : rows) {
    auto *owner = new TComponent(nullptr);
    auto *a = new TComponent(owner);
    auto *b = new TComponent(owner);
    auto *c = new TComponent(nullptr);
    bool ran = false;
    {
      // B is left out on purpose, so that the row deleting it can show that only held components
      // count.
      TNestedLoop nested({a, nullptr, c});
      // Run hands back what the body returns, here 7. The body works on the pointers by reference
      // and clears each one it deletes, so the cleanup after the block cannot delete anything
      // twice.
      const int answer = nested.Run([&] {
        ran = TNestedLoop::EventLoopRunning();
        switch (row.kill) {
        case 1:
          delete std::exchange(a, nullptr);
          break;
        case 2:
          delete std::exchange(b, nullptr);
          break;
        case 3:
          // Takes A and B along, so their pointers are cleared as well.
          delete std::exchange(owner, nullptr);
          a = b = nullptr;
          break;
        case 4:
          delete std::exchange(c, nullptr);
          break;
        }
        return 7;
      });
      EXPECT_EQ(answer, 7) << row.name;
      // Asked after Run has returned but inside the block, while the watch is still in place.
      EXPECT_EQ(nested.Survived(), row.survived) << row.name;
    }
    EXPECT_TRUE(ran) << row.name;
    EXPECT_FALSE(TNestedLoop::EventLoopRunning()) << row.name;
    // The watch ended quietly: the survivors still die cleanly.
    delete owner;
    delete c;
  }
}

TEST(NestedLoop, ALoopLeftByAThrowNoLongerCounts) {
  // Holds no component, so Survived stays true whatever happens; only the count of running loops
  // is at stake when the body throws.
  TNestedLoop nested;
  EXPECT_THROW(nested.Run([] { throw Exception("failed inside the loop"); }), Exception);
  EXPECT_FALSE(TNestedLoop::EventLoopRunning());
  EXPECT_TRUE(nested.Survived());
}

TEST(NestedLoop, AComponentAlreadyBeingDestroyedCountsAsDead) {
  // A destructor that marks its object as going first (as controls do) and
  // then runs a loop: nothing may be held through it.
  struct TGoing : TComponent {
    explicit TGoing(bool *Out) : TComponent(nullptr), FOut(Out) {}
    // No loop is run here: Survived already has to be false from construction, because Destroying
    // was called first. The answer goes out through a pointer since the object itself is about to
    // vanish.
    ~TGoing() override {
      Destroying();
      *FOut = TNestedLoop({this}).Survived();
    }
    bool *FOut;
  };
  // Starts as true, so a false afterwards must have been written by the destructor.
  bool survived = true;
  delete new TGoing(&survived);
  EXPECT_FALSE(survived);
}

} // namespace
