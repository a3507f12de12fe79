// The launch a user waits for: from the start of a new toolbardemo process
// to the end of the first paint of its "Demo Form" window on a real X
// display, against toolbardemo_bare (the same widgets in plain Qt) started
// the same way. Both have the first-paint probe preloaded; the time runs
// from just before the fork on the system-wide monotonic clock.
//
//   toolbardemo_cold_bench [RUNS]
//
// DISPLAY must name a display with a window manager (run.sh starts Xvfb and
// openbox). The demo reads its saved layout from a private, empty settings
// directory, as at a user's first start. After one start of each (the
// programs' files and libraries come into the page cache as for any program
// started a second time) the two are started RUNS times each (default 40),
// alternating which goes first.
//
// Prints one line:
//   "demo_ms=... bare_ms=... ratio=... demo_min_ms=... demo_p95_ms=...
//    demo_max_ms=... bare_min_ms=... bare_p95_ms=... bare_max_ms=... runs=N"
// with the medians and their ratio first.
#include "ColdStart.h"
#include "Figures.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 40;
  if (runs < 1 || runs > 1000) {
    std::fprintf(stderr, "toolbardemo_cold_bench: RUNS must be 1 to 1000\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "toolbardemo_cold_bench: needs an X display (DISPLAY)\n");
    return 2;
  }
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  const std::pair<std::string, std::string> env[] = {
      {"XDG_CONFIG_HOME", config.path().toStdString()}, {"QT_QPA_PLATFORM", "xcb"}};
  const TStart starts[2] = {{TOOLBARDEMO_PATH, {}, {std::begin(env), std::end(env)}, "Demo Form"},
                            {BARE_PATH, {}, {std::begin(env), std::end(env)}, "Demo Form"}};
  std::vector<double> times[2];
  for (int round = -1; round < runs; ++round) {
    for (int i = 0; i < 2; ++i) {
      const int which = round % 2 ? i : 1 - i; // alternate which goes first
      const double ms = StartToFirstPaint(starts[which], PROBE_PATH);
      if (ms < 0) {
        std::fprintf(stderr, "toolbardemo_cold_bench: %s reported no first paint\n",
                     starts[which].Program.c_str());
        return 1;
      }
      if (round >= 0) times[which].push_back(ms);
    }
  }
  const TFigures d = Summarise(times[0]), b = Summarise(times[1]);
  std::printf("demo_ms=%.3f bare_ms=%.3f ratio=%.3f demo_min_ms=%.3f demo_p95_ms=%.3f "
              "demo_max_ms=%.3f bare_min_ms=%.3f bare_p95_ms=%.3f bare_max_ms=%.3f runs=%d\n",
              d.Median, b.Median, d.Median / b.Median, d.Min, d.P95, d.Max, b.Min, b.P95, b.Max,
              runs);
  return 0;
}
