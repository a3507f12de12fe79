// Debug mode in a host that is not a Qt program: the library starts its own
// GUI thread, worker threads wait in their message boxes, the debug window's
// "Execute" works there, calls that meet the end of the GUI loop return, and
// the process ends with its own exit status even while the GUI thread is
// busy.
#include "BoxCloser.h"
#include "DebugWindow.h"
#include "Identity.h"
#include "Routines.h"
#include "detail/GuiThread.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

using namespace fieldhub;
using namespace std::literals;

namespace {

// Runs `fn` on the library's GUI thread and returns its result.
template <typename T> T OnGui(const std::function<T()> &fn) {
  T result{};
  EXPECT_TRUE(detail::RunOnGuiThread([&] { result = fn(); }));
  return result;
}

bool WaitFor(const std::function<bool()> &condition) {
  for (int k = 0; k < 2000; ++k) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(HostThread, BoxesAndWindowRunOnTheLibrarysOwnGuiThread) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr) << "this host must not be a Qt program";
  InstallDebugUi();
  StartServerWithCommandLine("host\0debug\0"sv);
  ASSERT_TRUE(DebugMode);
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  EXPECT_NE(QCoreApplication::instance()->thread(), QThread::currentThread());

  TBoxCloser *closer = OnGui<TBoxCloser *>([] { return new TBoxCloser(); });
  QPushButton *exec = OnGui<QPushButton *>([] {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *window = qobject_cast<Ttest *>(widget); window && window->isVisible())
        return window->exec;
    return static_cast<QPushButton *>(nullptr);
  });
  ASSERT_NE(exec, nullptr) << "the debug window is shown";

  constexpr int kWorkers = 4;
  std::vector<std::thread> workers;
  std::vector<std::u16string> responses(kWorkers);
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([w, &responses] {
      _routines *object = nullptr;
      if (Failed(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&object)))) return;
      TBStr request(u"worker=" + std::u16string(1, static_cast<char16_t>(u'0' + w))), response;
      if (Succeeded(object->DoPost(&request.Ref(), &response.Ref())))
        responses[w] = std::u16string(response.View());
      object->Release();
    });
  }
  for (std::thread &worker : workers) worker.join();

  std::vector<TShownBox> boxes = closer->Boxes();
  ASSERT_EQ(boxes.size(), 2u * kWorkers);
  for (int w = 0; w < kWorkers; ++w) {
    QString first = "From Browser (Parameter 1):calling the POST method";
    QString second = QString("From Browser (Parameter 2):worker=%1").arg(w);
    auto secondAt = std::find_if(boxes.begin(), boxes.end(),
                                 [&](const TShownBox &box) { return box.Text == second; });
    EXPECT_NE(secondAt, boxes.end()) << "worker " << w;
    EXPECT_EQ(std::count_if(boxes.begin(), secondAt,
                            [&](const TShownBox &box) { return box.Text == first; }) >= 1,
              true)
        << "worker " << w << ": parameter 1 before parameter 2";
    std::u16string line = u"worker: " + std::u16string(1, static_cast<char16_t>(u'0' + w));
    EXPECT_NE(responses[w].find(line + u" < BR > \r\n"), std::u16string::npos) << "worker " << w;
  }

  closer->Clear();
  QMetaObject::invokeMethod(exec, "click", Qt::QueuedConnection);
  auto windowText = [exec] {
    return OnGui<QString>(
        [exec] { return static_cast<Ttest *>(exec->window())->windowBox->toPlainText(); });
  };
  EXPECT_TRUE(WaitFor([&] { return !windowText().isEmpty(); }));
  EXPECT_TRUE(windowText().startsWith("Content-Type: text/html"));
  EXPECT_EQ(closer->Boxes().size(), 2u);
}

// A process that exits while the GUI thread is busy in a call (here: not
// returning to its loop for five seconds) ends at once with its own status,
// instead of destroying statics under the running thread. Runs in a child
// process of its own (a fresh one: no GUI thread yet).
TEST(HostThreadDeathTest, ExitWhileTheGuiThreadIsBusyKeepsTheStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::atomic<bool> busy{false};
        std::thread([] {
          detail::RunOnGuiThread([] {
            busy = true;
            std::this_thread::sleep_for(5s);
          });
        }).detach();
        for (int k = 0; k < 1000 && !busy; ++k) std::this_thread::sleep_for(10ms);
        std::exit(busy ? 3 : 4);
      },
      testing::ExitedWithCode(3), "");
}

// Many threads call while the loop ends; every call returns (true while the
// loop ran, false after), none waits for a loop that will not run again.
// Ending the loop ends it for the rest of the process, so this runs in a
// child process of its own, like the test above, and any test may follow it.
TEST(HostThreadDeathTest, CallsThatMeetTheEndOfTheLoopReturn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!detail::RunOnGuiThread([] {})) {
          std::fprintf(stderr, "the first call did not run\n");
          std::exit(1);
        }
        std::atomic<int> calls{0};
        std::vector<std::thread> callers;
        for (int k = 0; k < 8; ++k)
          callers.emplace_back([&calls] {
            while (detail::RunOnGuiThread([] {})) ++calls;
          });
        while (calls < 100) std::this_thread::sleep_for(1ms);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        for (std::thread &caller : callers) caller.join();
        if (detail::RunOnGuiThread([] {})) {
          std::fprintf(stderr, "a call after the end ran\n");
          std::exit(2);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
