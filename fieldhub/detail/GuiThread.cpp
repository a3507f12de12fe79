#include "GuiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fieldhub::detail {

namespace {

// Everything the GUI thread and its callers share. Made once and never
// destroyed: the GUI thread may still run while the process exits, and it
// must never meet a destroyed mutex.
struct TGui {
  std::mutex Mutex;
  std::condition_variable Changed;
  std::once_flag Started;
  std::once_flag Watched;
  QApplication *OwnApp = nullptr; // the application of the library's own thread
  bool Ended = false;             // the GUI loop ended: nothing posted to it runs any more
  bool Parked = false;            // the library's own thread has parked for good
  bool ExitHandled = false;
  int GuardsAdded = 0;
};

TGui &Gui() {
  static TGui *gui = new TGui;
  return *gui;
}

// One posted call. The caller may give up (the loop ended before the call
// started); the call then must not run, since what it refers to is gone.
struct TCall {
  const std::function<void()> *Fn = nullptr;
  bool Running = false;
  bool Done = false;
  bool Abandoned = false;
};

std::string FirstPlatform(std::string text) {
  text = text.substr(0, text.find(';'));
  return text.substr(0, text.find(':'));
}

bool XcbAnswers(std::string &why) {
  int screen = 0;
  xcb_connection_t *connection = xcb_connect(nullptr, &screen);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error == 0) return true;
  const char *display = std::getenv("DISPLAY");
  why = std::string("the X display ") + (display ? display : "(none)") + " does not answer";
  return false;
}

bool WaylandAnswers(std::string &why) {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = name && *name ? name : "wayland-0";
  if (path.front() != '/') path = std::string(runtime ? runtime : "") + "/" + path;
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool answers = fd >= 0 && path.size() < sizeof where.sun_path &&
                       (std::memcpy(where.sun_path, path.data(), path.size()),
                        connect(fd, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0);
  if (fd >= 0) close(fd);
  if (!answers) why = "the Wayland display " + path + " does not answer";
  return answers;
}

// At exit, with the library's own GUI thread running: its loop is ended and
// the thread parked before the statics it might use are destroyed. Should it
// not park within two seconds (busy in a call), the process ends here with
// its exit status, without destroying anything under the running thread.
void OnExit(int status, void *) {
  TGui &gui = Gui();
  std::unique_lock<std::mutex> lock(gui.Mutex);
  if (gui.ExitHandled || !gui.OwnApp || gui.Parked) return;
  gui.ExitHandled = true;
  QMetaObject::invokeMethod(
      gui.OwnApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  if (gui.Changed.wait_for(lock, std::chrono::seconds(2), [&] { return gui.Parked; })) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

// Registers OnExit. Exit handlers run in the reverse order of registration,
// so it is registered again after the first calls: statics that Qt made for
// them are then destroyed only after the thread has parked.
void AddExitGuard() {
  TGui &gui = Gui();
  {
    std::lock_guard<std::mutex> lock(gui.Mutex);
    if (gui.GuardsAdded >= 2) return;
    ++gui.GuardsAdded;
  }
  on_exit(OnExit, nullptr);
}

void StartOwnGuiThread() {
  if (QCoreApplication::instance()) return;
  std::string platform, why;
  if (!FindDisplay(platform, why)) {
    std::fprintf(stderr, "fieldhub: debug mode shows no windows: %s\n", why.c_str());
    return;
  }
  std::thread([platform] {
    // QApplication keeps references to argc and argv for its whole life; the
    // platform is named so that Qt opens the display that was found to answer.
    static int argc = 3;
    static std::string platformArg = platform;
    static char platformOption[] = "-platform";
    static char *argv[] = {program_invocation_name, platformOption, platformArg.data(), nullptr};
    auto *app = new QApplication(argc, argv);
    // The debug window closing must not end the loop the boxes rely on.
    app->setQuitOnLastWindowClosed(false);
    TGui &gui = Gui();
    {
      std::lock_guard<std::mutex> lock(gui.Mutex);
      gui.OwnApp = app;
    }
    gui.Changed.notify_all();
    app->exec();
    {
      std::lock_guard<std::mutex> lock(gui.Mutex);
      gui.Ended = gui.Parked = true;
    }
    gui.Changed.notify_all();
    // Parked for good; the application object stays with it.
    for (;;) ::pause();
  }).detach();
  TGui &gui = Gui();
  std::unique_lock<std::mutex> lock(gui.Mutex);
  gui.Changed.wait(lock, [&] { return gui.OwnApp != nullptr; });
  lock.unlock();
  AddExitGuard();
}

// A host's own loop ends too (it returns from exec): calls waiting for it
// must be told.
void WatchLoopEnd(QCoreApplication *app) {
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
    TGui &gui = Gui();
    {
      std::lock_guard<std::mutex> lock(gui.Mutex);
      gui.Ended = true;
    }
    gui.Changed.notify_all();
  });
}

} // namespace

bool FindDisplay(std::string &platform, std::string &why) {
  const char *chosen = std::getenv("QT_QPA_PLATFORM");
  const char *x11 = std::getenv("DISPLAY");
  const char *wayland = std::getenv("WAYLAND_DISPLAY");
  if (chosen && *chosen)
    platform = FirstPlatform(chosen);
  else if (x11 && *x11)
    platform = "xcb";
  else if (wayland && *wayland)
    platform = "wayland";
  else
    platform.clear();
  if (platform.empty()) {
    why = "no display is set (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)";
    return false;
  }
  if (platform == "xcb") return XcbAnswers(why);
  if (platform.rfind("wayland", 0) == 0) return WaylandAnswers(why);
  return true;
}

bool RunOnGuiThread(const std::function<void()> &fn) {
  TGui &gui = Gui();
  std::call_once(gui.Started, StartOwnGuiThread);
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app) return false;
  if (QThread::currentThread() == app->thread()) {
    fn();
    return true;
  }
  std::call_once(gui.Watched, [app] { WatchLoopEnd(app); });
  auto call = std::make_shared<TCall>();
  call->Fn = &fn;
  std::unique_lock<std::mutex> lock(gui.Mutex);
  if (gui.Ended) return false;
  // Posted and waited for under one lock: the loop cannot end unnoticed
  // between the check above and the wait below.
  QMetaObject::invokeMethod(
      app,
      [call] {
        TGui &shared = Gui();
        {
          std::lock_guard<std::mutex> guard(shared.Mutex);
          if (call->Abandoned) return;
          call->Running = true;
        }
        (*call->Fn)();
        {
          std::lock_guard<std::mutex> guard(shared.Mutex);
          call->Done = true;
        }
        shared.Changed.notify_all();
      },
      Qt::QueuedConnection);
  gui.Changed.wait(lock, [&] { return call->Done || (gui.Ended && !call->Running); });
  if (!call->Done) {
    call->Abandoned = true;
    return false;
  }
  const bool guardAgain = gui.OwnApp == app && gui.GuardsAdded < 2;
  lock.unlock();
  if (guardAgain) AddExitGuard();
  return true;
}

} // namespace fieldhub::detail
