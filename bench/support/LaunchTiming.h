// Shared by the launch benchmarks: waiting for first paints, timing one
// launch, and comparing two launchers by their medians.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Notes the first paint event of each widget it watches.
class TPaintProbe : public QObject {
public:
  void Watch(QWidget *Widget) {
    Widget->installEventFilter(this);
    ++FWaiting;
  }
  // Serves events until every watched widget was painted; processEvents
  // returns only after the paint handlers ran, so their work is counted.
  void Wait() const {
    while (FWaiting > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

protected:
  bool eventFilter(QObject *Object, QEvent *Event) override {
    if (Event->type() == QEvent::Paint) {
      Object->removeEventFilter(this);
      --FWaiting;
    }
    return false;
  }

private:
  int FWaiting = 0;
};

// Milliseconds from the start of Build (which builds and shows a window) to
// the first paint of every widget it hands to the probe; the window it
// returns is then deleted, and the loop finishes the clean-up outside the
// timing.
inline double TimeLaunch(const std::function<QWidget *(TPaintProbe &)> &Build) {
  QElapsedTimer timer;
  timer.start();
  TPaintProbe probe;
  QWidget *window = Build(probe);
  probe.Wait();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  delete window;
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  return ms;
}

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// The medians of Runs launches of each, after a warm-up of three each (fonts,
// icons, styles and the platform connection load on first use), alternating
// which goes first so that drift in the machine's load hits both.
inline std::pair<double, double> CompareLaunches(const std::function<double()> &Subject,
                                                 const std::function<double()> &Baseline,
                                                 int Runs) {
  for (int i = 0; i < 3; ++i) {
    Subject();
    Baseline();
  }
  std::vector<double> subject, baseline;
  for (int i = 0; i < Runs; ++i) {
    if (i % 2) {
      subject.push_back(Subject());
      baseline.push_back(Baseline());
    } else {
      baseline.push_back(Baseline());
      subject.push_back(Subject());
    }
  }
  return {Median(subject), Median(baseline)};
}
