// Launch to first paint: the demo window (TForm1 with its colour calendar,
// built through the component layer) against a bare Qt window of the same
// seven widgets (window, panel, a plain child in the calendar's place, four
// push buttons), each built, shown and waited on until its calendar area has
// been painted. The two are measured alternately in one process, after a
// warm-up of each, and the medians compared.
//
// Prints one line: "calendar_ms=... bare_ms=... ratio=... runs=N".
#include "Application.h"
#include "ColorCalendar.h"
#include "TestCal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Notes the first paint event a widget receives.
class TFirstPaint : public QObject {
public:
  explicit TFirstPaint(QWidget *Widget) { Widget->installEventFilter(this); }
  bool Painted = false;

protected:
  bool eventFilter(QObject *, QEvent *Event) override {
    if (Event->type() == QEvent::Paint) Painted = true;
    return false;
  }
};

// Serves events until the watched widget was painted; processEvents returns
// only after the paint handler ran, so its work is counted.
void WaitForPaint(const TFirstPaint &Probe) {
  while (!Probe.Painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Deletes a window and lets the loop finish its clean-up outside the timing.
void Discard(QWidget *Window) {
  delete Window;
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

double LaunchDemo() {
  QElapsedTimer timer;
  timer.start();
  TForm1 *form = CreateForm<TForm1>(nullptr);
  TFirstPaint probe(form->ColorCalendar1);
  form->Show();
  WaitForPaint(probe);
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  Discard(form);
  return ms;
}

double LaunchBare() {
  QElapsedTimer timer;
  timer.start();
  auto *window = new QWidget;
  window->setWindowTitle("Form1");
  window->setGeometry(34, 104, 427, 333);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  auto *panel = new QFrame(window);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(0, 0, 427, 201);
  auto *calendar = new QWidget(panel);
  calendar->setGeometry(1, 1, 425, 199);
  QPalette blue = calendar->palette();
  blue.setColor(QPalette::Window, Qt::blue);
  calendar->setPalette(blue);
  calendar->setAutoFillBackground(true);
  const struct {
    const char *Caption;
    int Left, Top, Width;
  } buttons[] = {{"Next", 48, 216, 75},
                 {"Prior", 48, 264, 75},
                 {"Color Day 8", 176, 216, 75},
                 {"Lots Of Colors", 176, 264, 97}};
  for (const auto &b : buttons) {
    auto *button = new QPushButton(QString::fromLatin1(b.Caption), window);
    button->setGeometry(b.Left, b.Top, b.Width, 25);
  }
  TFirstPaint probe(calendar);
  window->show();
  WaitForPaint(probe);
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  Discard(window);
  return ms;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  TApplication application(argc, argv);
  // Fonts, styles and the platform connection load on first use; neither
  // side should pay for that inside the measurement.
  for (int i = 0; i < 3; ++i) {
    LaunchDemo();
    LaunchBare();
  }
  std::vector<double> demo, bare;
  for (int i = 0; i < runs; ++i) {
    // Alternate which goes first so drift in the machine's load hits both.
    if (i % 2) {
      demo.push_back(LaunchDemo());
      bare.push_back(LaunchBare());
    } else {
      bare.push_back(LaunchBare());
      demo.push_back(LaunchDemo());
    }
  }
  const double d = Median(demo), b = Median(bare);
  std::printf("calendar_ms=%.3f bare_ms=%.3f ratio=%.3f runs=%d\n", d, b, d / b, runs);
  return 0;
}
