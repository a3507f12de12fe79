// What a user waits for when dragging a toolbar, driven by real X input
// (the XTest extension, as a mouse would) on a real X display:
//
//   toolbardemo_input_bench release [CYCLES]
//     CYCLES times (default 30) each: the demo's top toolbar dragged off its
//     edge into the form and let go (dock -> float), then its floating
//     window dragged by the caption strip to the form's top edge and let go
//     (float -> dock). Timed from the button's release being sent to the X
//     server to the new layout repainted: the toolbar rebuilt and docked or
//     floated, every window it changed painted and handed to the server, and
//     the server done with all of it.
//     Prints "dock_float_mean_ms=... dock_float_p95_ms=... dock_float_max_ms=...
//             dock_float_handler_ms=... float_dock_mean_ms=... float_dock_p95_ms=...
//             float_dock_max_ms=... float_dock_handler_ms=... cycles=N"
//     where the handler figures are the mean time the release's delivery
//     took, its handler (the rebuild and the docking step) included.
//
//   toolbardemo_input_bench drag [MOVES]
//     The top toolbar pressed and moved MOVES times (default 200) over the
//     form's middle, where its outline floats, and the same moves over a
//     bare window beside it whose handler moves a plain top-level window of
//     the outline's size to the cursor and repaints it (the baseline), in
//     alternating blocks of twenty moves. Each move
//     is timed from the motion being sent to the X server to its handling
//     done: the outline (or the bare window) moved, repainted and handed to
//     the server, and the server done with it.
//     Prints "drag_mean_ms=... drag_median_ms=... drag_p95_ms=... drag_max_ms=...
//             bare_mean_ms=... bare_median_ms=... bare_p95_ms=... bare_max_ms=...
//             ratio=... median_ratio=... outline_paints=... form_paints=... moves=N"
//     where ratio is of the means, outline_paints the paints of the outline's
//     windows in the program per move (none where the X server draws them)
//     and form_paints the paints of the form and its toolbars during the
//     toolbar's moves.
//
// "Done" is: what the step must change has changed, no event is left to
// deliver, and after a round trip to the X server (which then has handled
// every request sent before) still none. The application is left alone for a
// few milliseconds between steps, outside the timing, so that nothing of one
// step spills into the next. The keyboard focus is taken off the form's
// controls first, so that a blinking text cursor paints nothing meanwhile.
#include "Application.h"
#include "Figures.h"
#include "FloatTest.h"
#include "Form.h"
#include "TFloatPanel.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace lp;

namespace {

// The application, seeing every event first: what was delivered, which
// windows painted, where the watched widget's last mouse move was.
class TWatchingApp : public QApplication {
public:
  using QApplication::QApplication;

  int Events = 0;                    // events delivered, timers left out
  std::set<const QWidget *> Painted; // top-level windows painted since Clear
  int OutlinePaints = 0;             // paints of the drag outline's windows since Clear
  QPointer<QWidget> Watched;         // whose mouse moves are noted
  QPoint LastMove{-1, -1};           // global position of its last move

  void Clear() {
    Painted.clear();
    OutlinePaints = 0;
  }

  // Milliseconds into the step timed now: when the watched widget's last
  // mouse event began and finished its delivery, and when the last event
  // that painted anything finished.
  QElapsedTimer StepClock;
  double Arrived = 0, Handled = 0, PaintsDone = 0;

  bool notify(QObject *Receiver, QEvent *Event) override {
    const QEvent::Type type = Event->type();
    if (type != QEvent::Timer) ++Events;
    const bool outer = ++FDepth == 1;
    if (outer) FPainting = false;
    const bool watched =
        Receiver == Watched && (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease);
    if (watched) Arrived = StepMs();
    const bool result = Deliver(Receiver, Event);
    if (watched) Handled = StepMs();
    if (outer && FPainting) PaintsDone = StepMs();
    --FDepth;
    return result;
  }

private:
  int FDepth = 0;
  bool FPainting = false;
  double StepMs() const { return static_cast<double>(StepClock.nsecsElapsed()) / 1e6; }

  bool Deliver(QObject *Receiver, QEvent *Event) {
    const QEvent::Type type = Event->type();
    if (type == QEvent::Paint) FPainting = true;
    if (type == QEvent::Paint && Receiver->isWidgetType()) {
      const QWidget *window = static_cast<QWidget *>(Receiver)->window();
      Painted.insert(window);
      if (window->objectName() == QLatin1String("lp-screen-outline")) ++OutlinePaints;
    }
    if (type == QEvent::MouseMove && Receiver == Watched)
      LastMove = static_cast<QMouseEvent *>(Event)->globalPosition().toPoint();
    return QApplication::notify(Receiver, Event);
  }
};

TWatchingApp *App = nullptr;

// The X connection Qt itself uses: fake input and round trips on it are
// ordered with every request Qt sent.
xcb_connection_t *Connection() {
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

void RoundTrip() {
  xcb_connection_t *c = Connection();
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void FakeMotion(QPoint P) {
  xcb_test_fake_input(Connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(),
                      static_cast<int16_t>(P.x()), static_cast<int16_t>(P.y()), 0);
  xcb_flush(Connection());
}

void FakeButton(bool Press) {
  xcb_test_fake_input(Connection(), Press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1,
                      XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(Connection());
}

double Ms(const QElapsedTimer &Timer) {
  return static_cast<double>(Timer.nsecsElapsed()) / 1e6;
}

// Serves events until Done holds and the application and the X server are
// quiet (see the file's comment); gives up after ten seconds.
void WaitUntil(const std::function<bool()> &Done) {
  QElapsedTimer guard;
  guard.start();
  for (;;) {
    if (guard.elapsed() > 10000) {
      std::fprintf(stderr, "toolbardemo_input_bench: a step never finished\n");
      std::exit(1);
    }
    App->Events = 0;
    QApplication::processEvents(QEventLoop::AllEvents);
    if (App->Events) continue;
    if (!Done()) {
      // Nothing to deliver yet: sleep until the X server or a timer speaks.
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      continue;
    }
    RoundTrip();
    App->Events = 0;
    QApplication::processEvents(QEventLoop::AllEvents);
    if (!App->Events) return;
  }
}

// Leaves the application to itself for Millis milliseconds, untimed.
void Settle(int Millis = 15) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Millis) QApplication::processEvents(QEventLoop::AllEvents, 1);
  WaitUntil([] { return true; });
}

// Where the time of a kind of step went, printed to the standard error when
// LP_BENCH_BREAKDOWN is set: the medians of when the input reached the
// widget, when its handler was done, when the last paint was done, and the
// whole step.
struct TBreakdown {
  explicit TBreakdown(const char *AName) : Name(AName) {}
  TBreakdown(const TBreakdown &) = delete;
  TBreakdown &operator=(const TBreakdown &) = delete;
  const char *Name;
  std::vector<double> Arrived, Handled, Painted, Done;
  void Add(double Ms) {
    Arrived.push_back(App->Arrived);
    Handled.push_back(App->Handled);
    Painted.push_back(App->PaintsDone);
    Done.push_back(Ms);
  }
  ~TBreakdown() {
    if (!qEnvironmentVariableIsSet("LP_BENCH_BREAKDOWN")) return;
    std::fprintf(stderr, "%s (medians, ms): arrived %.3f handled %.3f painted %.3f done %.3f\n",
                 Name, Summarise(Arrived).Median, Summarise(Handled).Median,
                 Summarise(Painted).Median, Summarise(Done).Median);
  }
};

// Times one step: Act sends the input, Done tells when its work is complete.
double TimeStep(const std::function<void()> &Act, const std::function<bool()> &Done,
                TBreakdown *Breakdown = nullptr) {
  App->Clear();
  App->StepClock.start();
  App->Arrived = App->Handled = App->PaintsDone = 0;
  Act();
  WaitUntil(Done);
  const double ms = Ms(App->StepClock);
  if (Breakdown) Breakdown->Add(ms);
  return ms;
}

TForm2 *ShowForm() {
  TForm2 *form = CreateForm<TForm2>(nullptr);
  form->Show();
  WaitUntil([form] { return form->windowHandle() && form->windowHandle()->isExposed(); });
  Settle(100);
  if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
  Settle();
  return form;
}

// A point in the form's middle, far from its edges.
QPoint FormMiddle(const TForm2 *Form) {
  const QRect frame = Form->frameGeometry();
  return frame.center();
}

int Release(int Cycles) {
  TForm2 *form = ShowForm();
  TFloatPnl *toolbar = form->FloatPnl1;
  QWidget *floating = toolbar->FloatWindow();
  std::vector<double> toFloat, toDock, floatHandler, dockHandler;
  auto press = [&](QPoint At) {
    FakeMotion(At);
    Settle();
    FakeButton(true);
    WaitUntil([toolbar] { return toolbar->Dragging(); });
    Settle();
  };
  auto moveTo = [&](QPoint To, TDropPosition Expect) {
    FakeMotion(To + QPoint(-3, 2));
    FakeMotion(To);
    WaitUntil([&] { return toolbar->DropPos() == Expect && App->LastMove == To; });
    Settle();
  };
  App->Watched = toolbar;
  TBreakdown floatSteps("release, dock to float"), dockSteps("release, float to dock");
  for (int i = 0; i < Cycles + 1; ++i) { // the first cycle warms up
    // Off the top edge into the form's middle: it floats there.
    press(toolbar->mapToGlobal(QPoint(2, 10)));
    moveTo(FormMiddle(form), dpFloat);
    const double f = TimeStep([] { FakeButton(false); },
                              [&] {
                                return toolbar->Parent() == floating && floating->windowHandle() &&
                                       floating->windowHandle()->isExposed() &&
                                       App->Painted.count(floating) && App->Painted.count(form);
                              },
                              &floatSteps);
    const double fh = App->Handled - App->Arrived;
    Settle();
    // By the caption strip back to the top edge. Where the floating window
    // is, the X server says: Qt's record of a window the window manager just
    // framed can still be its origin.
    const TRect real = ReportedFrameRect(floating);
    press(QPoint(real.Left + 30, real.Top + 10));
    moveTo(QPoint(FormMiddle(form).x(), form->frameGeometry().top() + 6), dpTop);
    const double d = TimeStep([] { FakeButton(false); },
                              [&] {
                                return toolbar->Parent() != floating && !floating->isVisible() &&
                                       App->Painted.count(form);
                              },
                              &dockSteps);
    const double dh = App->Handled - App->Arrived;
    Settle();
    if (i > 0) {
      toFloat.push_back(f);
      toDock.push_back(d);
      floatHandler.push_back(fh);
      dockHandler.push_back(dh);
    }
  }
  delete form;
  const TFigures f = Summarise(toFloat), d = Summarise(toDock);
  std::printf("dock_float_mean_ms=%.3f dock_float_p95_ms=%.3f dock_float_max_ms=%.3f "
              "dock_float_handler_ms=%.3f float_dock_mean_ms=%.3f float_dock_p95_ms=%.3f "
              "float_dock_max_ms=%.3f float_dock_handler_ms=%.3f cycles=%d\n",
              f.Mean, f.P95, f.Max, Summarise(floatHandler).Mean, d.Mean, d.P95, d.Max,
              Summarise(dockHandler).Mean, Cycles);
  return 0;
}

// The baseline of the drag: a plain window whose drag moves a plain
// top-level window to the cursor and repaints it, in the outline's dotted
// pattern.
class TMovingWindow : public QWidget {
public:
  TMovingWindow()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
  }
};

class TBareDrag : public QWidget {
public:
  explicit TBareDrag(QSize Outline) { FMoving.resize(Outline); }

protected:
  void mousePressEvent(QMouseEvent *Event) override {
    FMoving.move(Event->globalPosition().toPoint());
    FMoving.show();
  }
  void mouseMoveEvent(QMouseEvent *Event) override {
    FMoving.move(Event->globalPosition().toPoint());
    FMoving.update();
  }
  void mouseReleaseEvent(QMouseEvent *) override { FMoving.hide(); }

private:
  TMovingWindow FMoving;
};

// The I-th point of the drags' path around Middle: rows of twenty moves
// five pixels apart, so that each move changes the parity of the dotted
// outline's screen position and the outline must repaint, not only move.
QPoint PathPoint(QPoint Middle, int I) {
  return Middle + QPoint(-50 + (I % 20) * 5, -25 + (I / 20 % 10) * 5);
}

// Times the moves First .. First + Count - 1 of the path over Target, which
// the button is held on.
void TimedMoves(QWidget *Target, QPoint Middle, int First, int Count, std::vector<double> &Times,
                TBreakdown &Breakdown, int *OutlinePaints = nullptr, int *HostPaints = nullptr,
                const QWidget *Host = nullptr) {
  App->Watched = Target;
  for (int i = First; i < First + Count; ++i) {
    const QPoint to = PathPoint(Middle, i);
    Times.push_back(
        TimeStep([to] { FakeMotion(to); }, [to] { return App->LastMove == to; }, &Breakdown));
    if (OutlinePaints) *OutlinePaints += App->OutlinePaints;
    if (HostPaints) *HostPaints += static_cast<int>(App->Painted.count(Host));
    Settle(3);
  }
}

// Untimed: the cursor to To, with the button held on Target.
void MoveHeld(QWidget *Target, QPoint To) {
  App->Watched = Target;
  FakeMotion(To);
  WaitUntil([To] { return App->LastMove == To; });
  Settle();
}

int Drag(int Moves) {
  TForm2 *form = ShowForm();
  TFloatPnl *toolbar = form->FloatPnl1;
  const QSize outline(toolbar->HorzWidth(), toolbar->HorzHeight() + 20);
  // The bare window stands beside the form, as large, with its own path.
  TBareDrag bare(outline);
  const QRect place = form->frameGeometry();
  bare.setGeometry(place.translated(place.width() + 20, 0));
  bare.show();
  WaitUntil([&] { return bare.windowHandle() && bare.windowHandle()->isExposed(); });
  Settle(100);
  const QPoint middle = FormMiddle(form), bareMiddle = bare.frameGeometry().center();

  // Blocks of twenty moves, the toolbar's and the bare window's in turn, so
  // that both meet the same load of the machine. A toolbar's drag ends at
  // the top edge, where it was.
  constexpr int Block = 20;
  int outlinePaints = 0, formPaints = 0;
  std::vector<double> drag, base;
  TBreakdown dragSteps("toolbar drag move"), bareSteps("bare window move");
  for (int first = 0; first < Moves; first += Block) {
    const int count = std::min(Block, Moves - first);
    FakeMotion(toolbar->mapToGlobal(QPoint(2, 10)));
    Settle();
    FakeButton(true);
    WaitUntil([toolbar] { return toolbar->Dragging(); });
    Settle();
    MoveHeld(toolbar, middle + QPoint(0, -60));
    MoveHeld(toolbar, PathPoint(middle, first) + QPoint(1, 0));
    TimedMoves(toolbar, middle, first, count, drag, dragSteps, &outlinePaints, &formPaints, form);
    MoveHeld(toolbar, QPoint(middle.x(), place.top() + 6));
    FakeButton(false);
    WaitUntil(
        [toolbar] { return !toolbar->Dragging() && toolbar->Parent() != toolbar->FloatWindow(); });
    Settle();

    FakeMotion(bare.mapToGlobal(QPoint(30, 30)));
    Settle();
    FakeButton(true);
    Settle();
    MoveHeld(&bare, bareMiddle + QPoint(0, -60));
    MoveHeld(&bare, PathPoint(bareMiddle, first) + QPoint(1, 0));
    TimedMoves(&bare, bareMiddle, first, count, base, bareSteps);
    FakeButton(false);
    Settle();
  }
  delete form;

  const TFigures d = Summarise(drag), b = Summarise(base);
  std::printf("drag_mean_ms=%.4f drag_median_ms=%.4f drag_p95_ms=%.4f drag_max_ms=%.4f "
              "bare_mean_ms=%.4f bare_median_ms=%.4f bare_p95_ms=%.4f bare_max_ms=%.4f "
              "ratio=%.3f median_ratio=%.3f outline_paints=%.2f form_paints=%d moves=%d\n",
              d.Mean, d.Median, d.P95, d.Max, b.Mean, b.Median, b.P95, b.Max, d.Mean / b.Mean,
              d.Median / b.Median, static_cast<double>(outlinePaints) / Moves, formPaints, Moves);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  const bool release = std::strcmp(mode, "release") == 0;
  if (!release && std::strcmp(mode, "drag") != 0) {
    std::fprintf(stderr, "usage: toolbardemo_input_bench release|drag [COUNT]\n");
    return 2;
  }
  const int count = argc > 2 ? std::atoi(argv[2]) : (release ? 30 : 200);
  if (count < 1 || count > 10000) {
    std::fprintf(stderr, "toolbardemo_input_bench: COUNT must be 1 to 10000\n");
    return 2;
  }
  TWatchingApp app(argc, argv);
  App = &app;
  if (!Connection()) {
    std::fprintf(stderr, "toolbardemo_input_bench: needs an X display (QT_QPA_PLATFORM=xcb)\n");
    return 2;
  }
  TApplication application;
  // Keeps the loop's sleeps short should the X server fall silent.
  QTimer wake;
  wake.start(100);
  return release ? Release(count) : Drag(count);
}
