// Launch to first paint: the demo window (TForm2 with its three toolbars
// built and docked, its image lists filled from the icon theme, through the
// component layer) against a bare Qt window of the same 31 widgets (window,
// three bands, three toolbar frames, twenty tool buttons with the same theme
// icons, three combo boxes with the same lists, one push button), each built,
// shown and waited on until every toolbar has been painted. The two are
// measured alternately in one process, after a warm-up of each, and the
// medians compared.
//
// Prints one line: "demo_ms=... bare_ms=... ratio=... runs=N".
#include "Application.h"
#include "BareDemo.h"
#include "FloatTest.h"
#include "LaunchTiming.h"
#include "TFloatPanel.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace lp;

namespace {

double LaunchDemo() {
  return TimeLaunch([](TPaintProbe &Probe) -> QWidget * {
    TForm2 *form = CreateForm<TForm2>(nullptr);
    for (QWidget *toolbar : {form->FloatPnl1, form->FloatPnl2, form->FloatPnl3})
      Probe.Watch(toolbar);
    form->Show();
    return form;
  });
}

QWidget *BuildBare(TPaintProbe &Probe) {
  const TBareDemo demo = BuildBareDemo();
  for (QWidget *toolbar : demo.Toolbars) Probe.Watch(toolbar);
  demo.Window->show();
  return demo.Window;
}

double LaunchBare() {
  return TimeLaunch(BuildBare);
}

} // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  TApplication application(argc, argv);
  const auto [d, b] = CompareLaunches(LaunchDemo, LaunchBare, runs);
  std::printf("demo_ms=%.3f bare_ms=%.3f ratio=%.3f runs=%d\n", d, b, d / b, runs);
  return 0;
}
