#include "GuiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fieldhub::detail {

namespace {

std::once_flag gStarted;

// The GUI thread this library started, if any.
struct TOwnGui {
  std::mutex Mutex;
  std::condition_variable Changed;
  QApplication *App = nullptr;
  bool Parked = false;
};
TOwnGui gOwn;

// At process exit (or library unload) the own loop is ended and its thread
// parked before Qt's own exit handlers run, so nothing of Qt runs on it while
// they tear Qt down. Bounded: an exit never hangs on it.
struct TExitGuard {
  ~TExitGuard() {
    std::unique_lock<std::mutex> lock(gOwn.Mutex);
    if (!gOwn.App || gOwn.Parked) return;
    QMetaObject::invokeMethod(
        gOwn.App, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    gOwn.Changed.wait_for(lock, std::chrono::seconds(2), [] { return gOwn.Parked; });
  }
};
TExitGuard gExitGuard;

bool HaveDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char *value = std::getenv(name); value && *value) return true;
  return false;
}

void StartOwnGuiThread() {
  if (QCoreApplication::instance() || !HaveDisplay()) return;
  std::thread([] {
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char *argv[] = {program_invocation_name, nullptr};
    auto *app = new QApplication(argc, argv);
    // The debug window closing must not end the loop the boxes rely on.
    app->setQuitOnLastWindowClosed(false);
    {
      std::lock_guard<std::mutex> lock(gOwn.Mutex);
      gOwn.App = app;
    }
    gOwn.Changed.notify_all();
    app->exec();
    {
      std::lock_guard<std::mutex> lock(gOwn.Mutex);
      gOwn.Parked = true;
    }
    gOwn.Changed.notify_all();
    // Parked for good; the application object stays with it.
    for (;;) ::pause();
  }).detach();
  std::unique_lock<std::mutex> lock(gOwn.Mutex);
  gOwn.Changed.wait(lock, [] { return gOwn.App != nullptr; });
}

} // namespace

bool RunOnGuiThread(const std::function<void()> &fn) {
  std::call_once(gStarted, StartOwnGuiThread);
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app) return false;
  {
    // A parked thread answers no more calls: waiting for it would hang.
    std::lock_guard<std::mutex> lock(gOwn.Mutex);
    if (gOwn.App == app && gOwn.Parked) return false;
  }
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
  return true;
}

} // namespace fieldhub::detail
