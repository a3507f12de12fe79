// Nested event loops: the one way the layer runs an event loop inside a call
// (modal forms, message boxes, popup menus, the open dialog, the first paint
// of Show), and the one way code after such a loop learns what survived it.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"

#include <initializer_list>
#include <memory>

namespace lp {

// Watches components across a nested event loop.
//
// While a loop runs inside a call, anything may happen: a timer, a chosen menu
// item or another window may delete the form that opened a box, or the dataset
// a navigator was about to change. So code that runs such a loop names the
// components it will touch afterwards, runs the loop through Run, and asks
// Survived() before it touches any of them:
//
//   TNestedLoop nested({this, dataSet});
//   const bool confirmed = nested.Run([] { return MessageDlg(...) == mrOk; });
//   if (!nested.Survived() || !confirmed) return;
//
// A watch costs one small component (free notification does the watching);
// it needs no event loop itself and lives on the thread that made it.
class TNestedLoop {
public:
  // Held: the components the caller will touch after the loop; nulls are
  // skipped. A component already being destroyed counts as dead at once.
  explicit TNestedLoop(std::initializer_list<TComponent *> Held = {});
  ~TNestedLoop();
  TNestedLoop(const TNestedLoop &) = delete;
  TNestedLoop &operator=(const TNestedLoop &) = delete;

  // Runs Body, which runs an event loop (a QEventLoop, a menu's or dialog's
  // exec, processEvents), and returns what Body returns. While Body runs an
  // event loop counts as running on this thread (EventLoopRunning), also when
  // Body leaves by an exception.
  template <class F> decltype(auto) Run(F &&Body) {
    const TRunning running;
    return Body();
  }

  // True while every held component lives.
  bool Survived() const;

  // Whether an event loop runs on this thread now: Qt's own (the
  // application's, a dialog's, a menu's) or one run through Run.
  static bool EventLoopRunning();

private:
  // Counts a loop run through Run for EventLoopRunning.
  struct TRunning {
    TRunning();
    ~TRunning();
    TRunning(const TRunning &) = delete;
    TRunning &operator=(const TRunning &) = delete;
  };
  class TWatch;
  std::unique_ptr<TWatch> FWatch;
};

} // namespace lp

#include "HeaderEnd.h"
