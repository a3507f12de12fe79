#include "GuiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fieldhub::detail {

namespace {

std::once_flag gStarted;

bool HaveDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char *value = std::getenv(name); value && *value) return true;
  return false;
}

void StartOwnGuiThread() {
  if (QCoreApplication::instance() || !HaveDisplay()) return;
  std::mutex mutex;
  std::condition_variable ready;
  bool isReady = false;
  std::thread([&] {
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char *argv[] = {program_invocation_name, nullptr};
    auto *app = new QApplication(argc, argv);
    // The debug window closing must not end the loop the boxes rely on.
    app->setQuitOnLastWindowClosed(false);
    {
      std::lock_guard<std::mutex> lock(mutex);
      isReady = true;
    }
    ready.notify_one();
    app->exec();
    // Parked for good; the application object stays with it.
    for (;;) ::pause();
  }).detach();
  std::unique_lock<std::mutex> lock(mutex);
  ready.wait(lock, [&] { return isReady; });
}

} // namespace

bool RunOnGuiThread(const std::function<void()> &fn) {
  std::call_once(gStarted, StartOwnGuiThread);
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app) return false;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
  return true;
}

} // namespace fieldhub::detail
