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
#include "LaunchTiming.h"
#include "TestCal.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace lp;

namespace {

double LaunchDemo() {
  return TimeLaunch([](TPaintProbe &Probe) -> QWidget * {
    TForm1 *form = CreateForm<TForm1>(nullptr);
    Probe.Watch(form->ColorCalendar1);
    form->Show();
    return form;
  });
}

double LaunchBare() {
  return TimeLaunch([](TPaintProbe &Probe) -> QWidget * {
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
    Probe.Watch(calendar);
    window->show();
    return window;
  });
}

} // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  TApplication application(argc, argv);
  const auto [d, b] = CompareLaunches(LaunchDemo, LaunchBare, runs);
  std::printf("calendar_ms=%.3f bare_ms=%.3f ratio=%.3f runs=%d\n", d, b, d / b, runs);
  return 0;
}
