// libbookreviews_paint_probe.so, preloaded into the real bookreviews by the
// cold-start benchmark: it reports the moment the review window's first paint
// has finished and ends the process there (tearing down is not part of a
// start). The report is one line, "painted_ns=N" with N the system-wide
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

// The review window is told from the splash by its caption.
bool IsReviewWindow(const QWidget *Window) {
  return Window->windowTitle().contains(QStringLiteral("Review Database"));
}

class TFirstPaint : public QObject {
public:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (FSeen || Event->type() != QEvent::Paint || !Watched->isWidgetType()) return false;
    if (!IsReviewWindow(static_cast<QWidget *>(Watched)->window())) return false;
    FSeen = true;
    // Qt paints every widget of the window in one pass and then hands the
    // result to the display; the loop's next turn comes after both.
    QTimer::singleShot(0, [] {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      const char *fd = std::getenv("LP_PAINT_FD");
      if (fd) {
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
  bool FSeen = false;
};

void InstallProbe() {
  QCoreApplication::instance()->installEventFilter(new TFirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
