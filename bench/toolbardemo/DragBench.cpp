// A scripted drag in a real X window, driven from outside by xdotool (run.sh):
// 200 moves of the demo's top toolbar over the form, and then the same 200
// moves over a bare Qt window whose handler moves a frameless top-level window
// to the cursor (the plainest moving outline Qt offers) as the baseline.
//
// For each phase the program prints "ready X Y" (where to press, screen
// coordinates), waits for the drag, and prints one line:
//   drag: "moves=N paints=P move_ms=M"   (paints of the form, its toolbars
//          and the toolbars' windows between the first move and the release)
//   baseline: "moves=N move_ms=M"
// where move_ms is the mean time spent delivering one mouse move to the
// dragged widget, its handler included.
#include "Application.h"
#include "FloatTest.h"
#include "TFloatPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <cstdio>

using namespace lp;

namespace {

// Times the delivery of mouse moves to one widget and counts paints of the
// windows under watch while a drag is on.
class TTimedApp : public QApplication {
public:
  using QApplication::QApplication;
  QPointer<QWidget> Dragged;
  std::vector<QPointer<QWidget>> Watched; // top-level windows
  bool Dragging = false, Released = false;
  int Moves = 0, Paints = 0;
  qint64 MoveNs = 0;

  bool notify(QObject *Receiver, QEvent *Event) override {
    const QEvent::Type type = Event->type();
    if (Receiver == Dragged && type == QEvent::MouseMove &&
        (static_cast<QMouseEvent *>(Event)->buttons() & Qt::LeftButton)) {
      Dragging = true;
      QElapsedTimer timer;
      timer.start();
      const bool result = QApplication::notify(Receiver, Event);
      MoveNs += timer.nsecsElapsed();
      ++Moves;
      return result;
    }
    if (Receiver == Dragged && type == QEvent::MouseButtonRelease) {
      Dragging = false;
      Released = true;
    }
    if (Dragging && type == QEvent::Paint && Receiver->isWidgetType()) {
      QWidget *window = static_cast<QWidget *>(Receiver)->window();
      for (const QPointer<QWidget> &w : Watched)
        if (w == window) ++Paints;
    }
    return QApplication::notify(Receiver, Event);
  }

  void Reset(QWidget *Target) {
    Dragged = Target;
    Dragging = Released = false;
    Moves = Paints = 0;
    MoveNs = 0;
  }
  void WaitForRelease() {
    while (!Released) processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 5; ++i) processEvents();
  }
  double MeanMoveMs() const { return Moves ? static_cast<double>(MoveNs) / Moves / 1e6 : 0; }
};

void Ready(const QWidget *Widget, QPoint Local) {
  const QPoint p = Widget->mapToGlobal(Local);
  std::printf("ready %d %d\n", p.x(), p.y());
  std::fflush(stdout);
}

// The baseline: a plain window whose drag moves a frameless top-level window
// of the floating toolbar's size to the cursor.
class TBareDrag : public QWidget {
public:
  TBareDrag() {
    FOutline.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
    FOutline.resize(399, 52);
  }

protected:
  void mousePressEvent(QMouseEvent *) override {
    FOutline.move(QCursor::pos());
    FOutline.show();
  }
  void mouseMoveEvent(QMouseEvent *) override { FOutline.move(QCursor::pos()); }
  void mouseReleaseEvent(QMouseEvent *) override { FOutline.hide(); }

private:
  QWidget FOutline;
};

} // namespace

int main(int argc, char **argv) {
  TTimedApp app(argc, argv);
  TApplication application;
  TForm2 *form = CreateForm<TForm2>(nullptr);
  form->Show();
  while (!form->FloatPnl1->isVisible() || !form->windowHandle()->isExposed()) app.processEvents();
  for (int i = 0; i < 20; ++i) app.processEvents();
  app.Watched = {form};
  for (TFloatPnl *toolbar : {form->FloatPnl1, form->FloatPnl2, form->FloatPnl3})
    app.Watched.push_back(toolbar->FloatWindow());

  app.Reset(form->FloatPnl1);
  Ready(form->FloatPnl1, QPoint(2, 10));
  app.WaitForRelease();
  std::printf("moves=%d paints=%d move_ms=%.4f\n", app.Moves, app.Paints, app.MeanMoveMs());
  std::fflush(stdout);
  delete form;

  TBareDrag bare;
  bare.setGeometry(410, 208, 424, 382);
  bare.show();
  while (!bare.windowHandle() || !bare.windowHandle()->isExposed()) app.processEvents();
  for (int i = 0; i < 20; ++i) app.processEvents();
  app.Reset(&bare);
  Ready(&bare, QPoint(3, 3));
  app.WaitForRelease();
  std::printf("moves=%d move_ms=%.4f\n", app.Moves, app.MeanMoveMs());
  std::fflush(stdout);
  return 0;
}
