// Times the review window itself on a table: creating the window up to its first
// record display (construction, FormCreate, opening the table, the status
// caption and every control filled), and one navigator Next press (the action,
// then DBNavigatorClick's display refresh). Offscreen, read-only mode.
//
//   bookreviews_window_bench DIR   (DIR holds a tomeview.db)
//
// Prints: records, window_open_ms (median of 5), window_step_us (median),
// vmhwm_mb (peak resident memory at the end).
#include "BenchUtil.h"
#include "Books.h"
#include "DBNavigator.h"
#include "DataSet.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace lp;

using namespace bench;

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bookreviews_window_bench DIR\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
  QString dir = QString::fromLocal8Bit(argv[1]);
  int appArgc = 1;
  QApplication app(appArgc, argv);
  TBookStartup startup{QString(), dir + "/bookreviews"}; // read-only mode
  SetProcessStartupForTesting(&startup);

  std::vector<double> opens;
  int records = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = TClock::now();
    TBookForm *form = new TBookForm(nullptr);
    form->CompleteCreation();
    opens.push_back(Microseconds(TClock::now() - start) / 1000.0);
    records = form->Table1->Active() ? form->Table1->RecordCount() : -1;
    delete form;
  }

  std::vector<double> steps;
  {
    TBookForm *form = new TBookForm(nullptr);
    form->CompleteCreation();
    // Shown and active as on a desktop, so each display also moves the focus.
    form->Show();
    QApplication::setActiveWindow(form);
    for (auto until = TClock::now() + std::chrono::seconds(2);
         !form->isActiveWindow() && TClock::now() < until;)
      app.processEvents();
    if (form->Table1->Active()) form->Table1->MoveBy(records / 2);
    int count = std::min(5000, records - records / 2 - 1);
    for (int i = 0; i < count; ++i) {
      auto start = TClock::now();
      form->DBNavigator->BtnClick(nbNext);
      steps.push_back(Microseconds(TClock::now() - start));
      if (i % 64 == 0) app.processEvents(); // repaints happen later, untimed
    }
    delete form;
  }
  SetProcessStartupForTesting(nullptr);
  std::printf("records=%d window_open_ms=%.3f window_step_us=%.3f vmhwm_mb=%.1f\n", records,
              Median(opens), Median(steps), VmHwmMb());
  return 0;
}
