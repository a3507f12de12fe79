#include "NestedLoop.h"

#include <QThread>
#include <vector>

namespace lp {

namespace {
// Loops run through TNestedLoop::Run on this thread (processEvents loops are
// not counted by Qt's own loop level).
thread_local int RunDepth = 0;
} // namespace

// The watcher: a component with free notification from every held one, so a
// held component that dies tells it, whoever deletes it and however.
class TNestedLoop::TWatch : public TComponent {
public:
  TWatch() : TComponent(nullptr) {}
  // Leaves the held components quietly: they learn nothing of a watch ending.
  ~TWatch() override {
    for (TComponent *component : FHeld) RemoveFreeNotification(component);
  }
  void Hold(TComponent *Component) {
    if (Component->IsDestroying()) {
      FAllAlive = false;
      return;
    }
    FreeNotification(Component);
    FHeld.push_back(Component);
  }
  bool AllAlive() const { return FAllAlive; }

protected:
  void Notification(TComponent *AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    std::erase(FHeld, AComponent);
    FAllAlive = false;
  }

private:
  std::vector<TComponent *> FHeld; // the held components still alive
  bool FAllAlive = true;
};

TNestedLoop::TNestedLoop(std::initializer_list<TComponent *> Held)
    : FWatch(std::make_unique<TWatch>()) {
  for (TComponent *component : Held)
    if (component) FWatch->Hold(component);
}

TNestedLoop::~TNestedLoop() = default;

bool TNestedLoop::Survived() const {
  return FWatch->AllAlive();
}

bool TNestedLoop::EventLoopRunning() {
  return RunDepth > 0 || QThread::currentThread()->loopLevel() > 0;
}

TNestedLoop::TRunning::TRunning() {
  ++RunDepth;
}
TNestedLoop::TRunning::~TRunning() {
  --RunDepth;
}

} // namespace lp
