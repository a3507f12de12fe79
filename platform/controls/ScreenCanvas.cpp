#include "ScreenCanvas.h"
#include "detail/NativeOutline.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace lp {

namespace {

// One side of an outline: a top-level window one pixel thick, painted in a
// checker of dark and light pixels that follows the screen position, so that
// the four sides read as one dotted line on any background and an outline
// drawn at the same place always looks the same.
class TOutlineEdge : public QWidget {
public:
  TOutlineEdge()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus | Qt::Tool) {
    setObjectName(QStringLiteral("lp-screen-outline"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

  void Place(const QRect &R) {
    setGeometry(R);
    FPhase = (R.x() + R.y()) & 1;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setBrushOrigin(FPhase, 0);
    p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
  }

private:
  int FPhase = 0;
};

// One outline on the screen: four windows, one per side. (A single window
// the size of the rectangle, shaped to its frame, shows as a filled black
// box where the window system ignores shapes, as XWayland under some
// compositors does.) On an X server the sides are the server's own windows
// (TNativeOutline): a drag moves its outline at every mouse move, and Qt
// windows would cost a paint and several round trips to the server per
// side and move. Elsewhere they are Qt windows.
class TOutlineWindow {
public:
  TOutlineWindow() : FNative(detail::TNativeOutline::Create()) {
    if (!FNative)
      for (auto &edge : FEdges) edge = std::make_unique<TOutlineEdge>();
  }

  void Place(const QRect &R) {
    const int w = R.width(), h = R.height();
    const std::array<QRect, 4> sides{QRect(R.x(), R.y(), w, 1), QRect(R.x(), R.y() + h - 1, w, 1),
                                     QRect(R.x(), R.y(), 1, h), QRect(R.x() + w - 1, R.y(), 1, h)};
    if (FNative) {
      FNative->Place(sides);
      return;
    }
    for (std::size_t i = 0; i < sides.size(); ++i) FEdges[i]->Place(sides[i]);
  }
  void show() {
    if (FNative) FNative->Show();
    for (auto &edge : FEdges)
      if (edge) edge->show();
  }
  void hide() {
    if (FNative) FNative->Hide();
    for (auto &edge : FEdges)
      if (edge) edge->hide();
  }
  void raise() {
    if (FNative) FNative->Raise();
    for (auto &edge : FEdges)
      if (edge) edge->raise();
  }

private:
  std::unique_ptr<detail::TNativeOutline> FNative;
  std::unique_ptr<TOutlineEdge> FEdges[4];
};

// The outlines shown now. Windows of removed outlines are kept hidden for
// reuse: a drag removes one and draws the next at every mouse move.
class TScreenOutlines {
public:
  static TScreenOutlines &Instance() {
    static TScreenOutlines outlines;
    return outlines;
  }

  // A canvas's lifetime is one drawing step. An outline removed in a step
  // and one drawn in the same step (a drag moving its outline) share a
  // window that is only moved and reshaped: unmapping one window and
  // mapping another costs the window system far more at every mouse move.
  void BeginStep() { ++FSteps; }
  void EndStep() {
    if (--FSteps > 0) return;
    for (TOutlineWindow *window : FRemoved) {
      window->hide();
      FSpare.push_back(window);
    }
    FRemoved.clear();
  }

  void Toggle(const QRect &R) {
    if (!qApp) return;
    const auto it =
        std::find_if(FShown.begin(), FShown.end(), [&](const TEntry &e) { return e.Rect == R; });
    if (it != FShown.end()) {
      if (FSteps > 0) {
        FRemoved.push_back(it->Window);
      } else {
        it->Window->hide();
        FSpare.push_back(it->Window);
      }
      FShown.erase(it);
      return;
    }
    if (!FRemoved.empty()) {
      TOutlineWindow *window = FRemoved.back();
      FRemoved.pop_back();
      window->Place(R);
      FShown.push_back(TEntry{R, window});
      return;
    }
    TOutlineWindow *window;
    if (FSpare.empty()) {
      if (FWindows.empty()) qAddPostRoutine(&TScreenOutlines::DeleteWindows);
      FWindows.push_back(std::make_unique<TOutlineWindow>());
      window = FWindows.back().get();
    } else {
      window = FSpare.back();
      FSpare.pop_back();
    }
    window->Place(R);
    window->show();
    window->raise();
    FShown.push_back(TEntry{R, window});
  }

  std::vector<TRect> Shown() const {
    std::vector<TRect> rects;
    for (const TEntry &e : FShown)
      rects.push_back(Rect(e.Rect.left(), e.Rect.top(), e.Rect.right() + 1, e.Rect.bottom() + 1));
    return rects;
  }

private:
  // The windows must go before the application object does.
  static void DeleteWindows() {
    TScreenOutlines &self = Instance();
    self.FShown.clear();
    self.FSpare.clear();
    self.FRemoved.clear();
    self.FWindows.clear();
  }

  struct TEntry {
    QRect Rect;
    TOutlineWindow *Window;
  };
  std::vector<TEntry> FShown;
  std::vector<TOutlineWindow *> FSpare;
  // Removed during the drawing step under way, still shown until it ends.
  std::vector<TOutlineWindow *> FRemoved;
  int FSteps = 0;
  std::vector<std::unique_ptr<TOutlineWindow>> FWindows;
};

} // namespace

TScreenCanvas::TScreenCanvas() {
  TScreenOutlines::Instance().BeginStep();
}

TScreenCanvas::~TScreenCanvas() {
  TScreenOutlines::Instance().EndStep();
}

void TScreenCanvas::DrawFocusRect(const TRect &Rect) {
  if (Rect.Width() <= 0 || Rect.Height() <= 0) return;
  TScreenOutlines::Instance().Toggle(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()));
}

std::vector<TRect> ScreenOutlines() {
  return TScreenOutlines::Instance().Shown();
}

} // namespace lp
