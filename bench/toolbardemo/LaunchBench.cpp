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
#include "FloatTest.h"
#include "LaunchTiming.h"
#include "TFloatPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>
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

QFrame *Frame(QWidget *Parent, int X, int Y, int W, int H) {
  auto *frame = new QFrame(Parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setGeometry(X, Y, W, H);
  return frame;
}

void Buttons(QWidget *Toolbar, bool Vertical) {
  static const char *const names[10] = {
      "document-new",   "document-open", "document-save", "document-print-preview",
      "document-print", "mail-send",     "edit-cut",      "edit-copy",
      "edit-paste",     "help-browser"};
  int p = 4;
  for (const char *name : names) {
    auto *button = new QToolButton(Toolbar);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
    button->setGeometry(Vertical ? 4 : p, Vertical ? p : 4, 23, 22);
    p += Vertical ? 22 : 23;
  }
}

QComboBox *Combo(QWidget *Parent, int X, int W, const QStringList &Items, const QString &Text) {
  auto *combo = new QComboBox(Parent);
  combo->setEditable(true);
  combo->addItems(Items);
  combo->setEditText(Text);
  combo->setGeometry(X, 4, W, 22);
  return combo;
}

QWidget *BuildBare(TPaintProbe &Probe) {
  auto *window = new QWidget;
  window->setWindowTitle("Demo Form");
  window->setGeometry(410, 208, 424, 382);
  Frame(window, 0, 0, 424, 32);
  Frame(window, 0, 32, 32, 318);
  Frame(window, 0, 350, 424, 32);
  QFrame *top = Frame(window, 1, 1, 399, 30);
  QFrame *left = Frame(window, 1, 33, 30, 259);
  QFrame *bottom = Frame(window, 1, 351, 182, 30);
  Buttons(top, false);
  Buttons(left, true);
  const QStringList fonts = QFontDatabase::families();
  Combo(top, 259, 124, fonts, "Arial");
  Combo(bottom, 4, 124, fonts, "Arial");
  Combo(bottom, 128, 47,
        {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48",
         "72"},
        "100");
  (new QPushButton("Show/Hide Toolbars (Demo)", window))->setGeometry(30, 133, 186, 25);
  for (QWidget *toolbar : {top, left, bottom}) Probe.Watch(toolbar);
  window->show();
  return window;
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
