// The cold start of the review window: from the start of a fresh process to
// the first paint of the window, on a small and a large table in one run.
//
//   bookreviews_cold_bench SMALLDIR LARGEDIR [ROUNDS]
//
// Each round starts this program anew for each table (alternating, so both
// meet the same machine state), as a child that does what bookreviews' main
// does (the application object, the window created and shown, read-only mode)
// and reports the moment its window's first paint has finished. The time runs
// from just before the fork to that moment, on the system-wide monotonic
// clock. Offscreen, so no display is needed.
//
// Prints: small_records, large_records, small_cold_ms, large_cold_ms (medians
// of ROUNDS, default 7), small_cold_min_ms, large_cold_min_ms.
#include "Application.h"
#include "BenchUtil.h"
#include "Books.h"
#include "DataSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace lp;

using namespace bench;

namespace {

double MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Reports once the window has painted. Its controls cover the form, so the
// first paint may reach any widget of the window; Qt paints all of them in one
// pass, and the report waits for the loop's next turn, after that pass.
class TFirstPaint : public QObject {
public:
  TFirstPaint(QWidget *window, int records) : FWindow(window), FRecords(records) {}
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::Paint && !FSeen && widget && widget->window() == FWindow) {
      FSeen = true;
      QTimer::singleShot(0, [this] {
        std::printf("painted_ms=%.3f records=%d\n", MonotonicMs(), FRecords);
        std::fflush(stdout);
        std::_Exit(0); // the figure is taken; tearing down is not part of it
      });
    }
    return false;
  }

private:
  QWidget *FWindow;
  int FRecords;
  bool FSeen = false;
};

int Child(int argc, char **argv, const char *dir) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
  TBookStartup startup{QString(), QString::fromLocal8Bit(dir) + "/bookreviews"};
  SetProcessStartupForTesting(&startup);
  // As bookreviews' main does.
  TApplication application(argc, argv);
  application.Initialize();
  TBookForm *bookForm = nullptr;
  application.CreateForm(bookForm);
  TFirstPaint watch(bookForm, bookForm->Table1->Active() ? bookForm->Table1->RecordCount() : -1);
  QCoreApplication::instance()->installEventFilter(&watch);
  return application.Run();
}

struct TStart {
  double Ms = -1;
  int Records = -1;
};

// Starts this program as a child on DIR; the time from the fork to its report.
TStart ColdStart(const char *self, const char *dir) {
  int out[2];
  if (pipe(out) != 0) return {};
  const double start = MonotonicMs();
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(self, self, "--child", dir, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  waitpid(child, nullptr, 0);
  TStart result;
  double painted = 0;
  if (std::sscanf(text.c_str(), "painted_ms=%lf records=%d", &painted, &result.Records) == 2)
    result.Ms = painted - start;
  return result;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argc, argv, argv[2]);
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: bookreviews_cold_bench SMALLDIR LARGEDIR [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 4 ? std::atoi(argv[3]) : 7;
  if (rounds < 1 || rounds > 100) {
    std::fprintf(stderr, "bookreviews_cold_bench: ROUNDS must be 1 to 100\n");
    return 2;
  }
  // The program's own file, so the child runs the same code.
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  self[length] = '\0';

  std::vector<double> small, large;
  int smallRecords = -1, largeRecords = -1;
  for (int round = 0; round < rounds; ++round) {
    TStart s = ColdStart(self, argv[1]);
    TStart l = ColdStart(self, argv[2]);
    if (s.Ms < 0 || l.Ms < 0) {
      std::fprintf(stderr, "bookreviews_cold_bench: a child reported no paint\n");
      return 1;
    }
    small.push_back(s.Ms);
    large.push_back(l.Ms);
    smallRecords = s.Records;
    largeRecords = l.Records;
  }
  std::printf("small_records=%d large_records=%d small_cold_ms=%.3f large_cold_ms=%.3f "
              "small_cold_min_ms=%.3f large_cold_min_ms=%.3f\n",
              smallRecords, largeRecords, Median(small), Median(large),
              *std::min_element(small.begin(), small.end()),
              *std::min_element(large.begin(), large.end()));
  return 0;
}
