// liblp_first_paint_probe.so, preloaded into a program by a cold-start
// benchmark (ColdStart.h): it reports the moment the first paint of the
// window the benchmark waits for has finished, and ends the process there
// (tearing down is not part of a start). The window is the first top-level
// whose title contains LP_PAINT_WINDOW (any window when it is unset or
// empty). The report is one line, "painted_ns=N" with N the system-wide
// monotonic clock in nanoseconds, written to the descriptor named by
// LP_PAINT_FD. Nothing else of the program changes: the probe only watches
// events, from the moment the application object exists.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class TFirstPaint : public QObject {
public:
  explicit TFirstPaint(QString Title) : FTitle(std::move(Title)) {}

  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (FSeen || Event->type() != QEvent::Paint || !Watched->isWidgetType()) return false;
    if (!static_cast<QWidget *>(Watched)->window()->windowTitle().contains(FTitle)) return false;
    FSeen = true;
    // Qt paints every widget of the window in one pass and then hands the
    // result to the display; the loop's next turn comes after both.
    QTimer::singleShot(0, [] {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      if (const char *fd = std::getenv("LP_PAINT_FD")) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "painted_ns=%lld\n",
                                    static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        if (write(std::atoi(fd), line, static_cast<std::size_t>(n)) != n) _exit(3);
      }
      _exit(0);
    });
    return false;
  }

private:
  QString FTitle;
  bool FSeen = false;
};

void InstallProbe() {
  QCoreApplication::instance()->installEventFilter(
      new TFirstPaint(QString::fromLocal8Bit(qgetenv("LP_PAINT_WINDOW"))));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
