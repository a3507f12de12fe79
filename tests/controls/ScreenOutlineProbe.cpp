// A small program for the real-X test of the screen canvas. It reads one
// command per line on standard input and answers "ok" (with the window's
// screen geometry for "window") once the command's effect was handed to the
// X server:
//   window LEFT TOP WIDTH HEIGHT RRGGBB   a frameless window of one colour
//   outline LEFT TOP RIGHT BOTTOM         DrawFocusRect on the screen canvas
//   drag LEFT TOP WIDTH HEIGHT STEPS DX DY
//        an outline drawn at (LEFT, TOP), then STEPS moves of (DX, DY), each
//        erasing the one before, as a toolbar drag does; the last stays
//   quit
#include "ScreenCanvas.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace lp;

namespace {

void Outline(int l, int t, int r, int b) {
  TScreenCanvas().DrawFocusRect(Rect(l, t, r, b));
}

void Answer(const QString &text) {
  std::printf("%s\n", qPrintable(text));
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  std::vector<std::unique_ptr<QWidget>> windows;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QTextStream in(stdin);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    const QString line = in.readLine();
    if (line.isNull()) return app.quit();
    const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
    auto n = [&](int i) { return f.value(i).toInt(); };
    if (f.value(0) == "window" && f.size() == 6) {
      auto w = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
      w->setAutoFillBackground(true);
      QPalette pal = w->palette();
      pal.setColor(QPalette::Window, QColor(u'#' + f[5]));
      w->setPalette(pal);
      w->setGeometry(n(1), n(2), n(3), n(4));
      w->show();
      w->raise();
      while (!w->windowHandle()->isExposed()) app.processEvents(QEventLoop::WaitForMoreEvents);
      app.processEvents();
      const QRect g = w->geometry();
      windows.push_back(std::move(w));
      Answer(QStringLiteral("ok %1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
      return;
    }
    if (f.value(0) == "outline" && f.size() == 5) {
      Outline(n(1), n(2), n(3), n(4));
    } else if (f.value(0) == "drag" && f.size() == 8) {
      int l = n(1), t = n(2);
      const int w = n(3), h = n(4);
      Outline(l, t, l + w, t + h);
      for (int i = 0; i < n(5); ++i) {
        Outline(l, t, l + w, t + h);
        l += n(6);
        t += n(7);
        Outline(l, t, l + w, t + h);
        app.processEvents();
      }
    } else if (f.value(0) == "quit") {
      return app.quit();
    } else {
      Answer("error: " + line);
      return;
    }
    app.processEvents();
    Answer("ok");
  });
  return app.exec();
}
