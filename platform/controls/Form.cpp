#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "NestedLoop.h"
#include "SysUtils.h"
#include "detail/FormList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace lp {

using lp::detail::AllForms;

std::vector<TCustomForm *> &lp::detail::AllForms() {
  static std::vector<TCustomForm *> forms;
  return forms;
}

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent *AOwner) : TWinControl(AOwner) {
  BeginLoading();
  AllForms().push_back(this);
  setAttribute(Qt::WA_QuitOnClose, false);
  StoreVisible(false);
  ApplyWindowFlags();
  SetColor(clBtnFace);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() {
  Destroying();
  if (FModalLoop) FModalLoop->exit();
  std::erase(AllForms(), this);
}

bool TCustomForm::FixedSize() const {
  return FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
}

void TCustomForm::ApplyWindowFlags() {
  Qt::WindowFlags flags;
  switch (FBorderStyle) {
  case bsNone:
    flags = Qt::Window | Qt::FramelessWindowHint;
    break;
  case bsSingle:
    flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    break;
  case bsDialog:
    flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowCloseButtonHint;
    break;
  case bsToolWindow:
  case bsSizeToolWin:
    flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    break;
  case bsSizeable:
    flags = Qt::Window;
    break;
  }
  const bool shown = isVisible();
  if (QWidget *popupParent = FPopupParent) {
    // A tool window of its parent: Qt makes a window with a parent widget
    // transient for that parent's window, and a tool window stays out of
    // the task list. Above its parent only, so no stay-on-top hint.
    flags = (flags & ~Qt::WindowType_Mask) | Qt::Tool;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setParent(popupParent, flags);
  } else {
    if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
  }
  const QSize size = this->size();
  if (FixedSize())
    setFixedSize(size);
  else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // Changing the flags hides a window; bring it back as it was.
  if (shown) setVisible(true);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  // Keep the outer size: the client area takes up the change of frame.
  const int w = Width(), h = Height();
  FBorderStyle = Value;
  ApplyWindowFlags();
  SetBounds(Left(), Top(), w, h);
}

TCustomForm *TCustomForm::PopupParent() const {
  return dynamic_cast<TCustomForm *>(static_cast<QWidget *>(FPopupParent));
}

void TCustomForm::SetPopupParent(TCustomForm *Value) {
  if (Value == PopupParent()) return;
  FPopupParent = Value;
  if (!Value) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    const bool shown = isVisible();
    const QRect place = geometry();
    setParent(nullptr, windowFlags());
    setGeometry(place);
    ApplyWindowFlags();
    if (shown) setVisible(true);
    return;
  }
  const QRect place = geometry();
  ApplyWindowFlags();
  setGeometry(place);
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  FFormStyle = Value;
  ApplyWindowFlags();
}

// The frame around the client area: the real one once the window manager has
// framed the shown window, else the classic desktop's, which the stored form
// sizes assume. A borderless window has none: what a window manager puts
// around it all the same (a compositor's invisible shadow margin, 32 pixels a
// side) is not the form's, and counted as a frame it made every SetBounds of
// the shown window ask for a client area that much smaller; a floating
// toolbar's 52-pixel window went to an empty size, which Qt hides.
TPoint TCustomForm::FrameSize() const {
  if (FBorderStyle == bsNone) return TPoint{0, 0};
  if (isVisible()) {
    const QRect frame = frameGeometry(), client = geometry();
    if (frame.size() != client.size())
      return TPoint{frame.width() - client.width(), frame.height() - client.height()};
  }
  switch (FBorderStyle) {
  case bsNone:
    return TPoint{0, 0};
  case bsSizeable:
    return TPoint{8, 27};
  case bsSingle:
  case bsDialog:
    return TPoint{6, 25};
  case bsToolWindow:
    return TPoint{6, 21};
  case bsSizeToolWin:
    return TPoint{8, 23};
  }
  return TPoint{0, 0};
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const TPoint frame = FrameSize();
  const int cw = std::max(0, AWidth - frame.X), ch = std::max(0, AHeight - frame.Y);
  move(ALeft, ATop);
  if (FixedSize())
    setFixedSize(cw, ch);
  else
    resize(cw, ch);
  SizeChanged();
}

TRect TCustomForm::ClientRect() const {
  return Rect(0, 0, width(), height());
}

void TCustomForm::SetClientWidth(int Value) {
  const int v = std::max(0, Value);
  if (FixedSize())
    setFixedSize(v, height());
  else
    resize(v, height());
  SizeChanged();
}

void TCustomForm::SetClientHeight(int Value) {
  const int v = std::max(0, Value);
  if (FixedSize())
    setFixedSize(width(), v);
  else
    resize(width(), v);
  SizeChanged();
}

void TCustomForm::PlaceOnScreen() {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect target;
  if (FPosition == poScreenCenter ||
      (FPosition == poMainFormCenter &&
       (!Application || !Application->MainForm() || Application->MainForm() == this))) {
    target = area;
  } else if (FPosition == poMainFormCenter) {
    const TCustomForm *main = Application->MainForm();
    target = QRect(main->Left(), main->Top(), main->Width(), main->Height());
  } else {
    KeepOnScreen();
    return;
  }
  move(target.x() + (target.width() - Width()) / 2, target.y() + (target.height() - Height()) / 2);
  KeepOnScreen();
}

// A stored place comes from a bigger screen, or from a desktop whose scale
// factor leaves fewer logical pixels than the form was laid out for: a window
// standing partly off the work area hides its caption buttons or its edges
// from the user. The frame (the classic one until the window manager has
// framed the window) is what must fit.
void TCustomForm::KeepOnScreen() {
  const QRect frame(Left(), Top(), Width(), Height());
  QScreen *screen = QGuiApplication::screenAt(frame.center());
  if (!screen) {
    // Off every screen: the one nearest to the form's centre.
    qint64 best = -1;
    for (QScreen *candidate : QGuiApplication::screens()) {
      const QRect g = candidate->geometry();
      const qint64 dx =
          std::max({g.left() - frame.center().x(), 0, frame.center().x() - g.right()});
      const qint64 dy =
          std::max({g.top() - frame.center().y(), 0, frame.center().y() - g.bottom()});
      const qint64 distance = dx * dx + dy * dy;
      if (best < 0 || distance < best) {
        best = distance;
        screen = candidate;
      }
    }
  }
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return;
  int w = Width(), h = Height();
  if (!FixedSize()) {
    w = std::min(w, area.width());
    h = std::min(h, area.height());
  }
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - w));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - h));
  if (x == frame.left() && y == frame.top() && w == frame.width() && h == frame.height()) return;
  SetBounds(x, y, w, h);
}

void TCustomForm::SetVisible(bool Value) {
  if (Value == Visible() && Value == isVisible()) return;
  setVisible(Value);
}

// Qt's show()/hide() and the layer's SetVisible all come here, so a form
// shown either way is placed, ordered for Tab and focused alike.
void TCustomForm::setVisible(bool Visible) {
  if (Visible && !isVisible()) {
    if (!FPlaced) {
      PlaceOnScreen();
      FPlaced = true;
    }
    ApplyTabOrder();
  }
  TWinControl::setVisible(Visible);
  if (!Visible) return;
  // The focus shows from the start: Qt's styles draw a native control's
  // focus frame only once the keyboard has moved the focus inside the
  // window, so the first control of a dialog opened by a key showed none.
  if (isWindow()) setAttribute(Qt::WA_KeyboardFocusChange);
  if (FActiveControl && FActiveControl->CanFocus()) {
    FActiveControl->SetFocus();
  } else if (isWindow() && !focusWidget()) {
    // Left to Qt, the window would focus the first widget of Qt's own chain
    // once it is activated: a control made before others that come earlier
    // in the ring (a dialog's button before the boxes filled in later), or a
    // container that is no stop at all. The window is not active yet, so
    // this only names the widget it focuses when it is.
    SelectNext(true);
  }
}

void TCustomForm::Show() {
  ShowWindow();
  if (!TNestedLoop::EventLoopRunning()) PaintShown();
}

void TCustomForm::ShowWindow() {
  SetVisible(true);
  raise();
  activateWindow();
}

// A window shown before any event loop runs (a splash while the program
// starts up) would stay blank until the loop runs. The windowing system maps
// it in its own time, so wait for that -- a bounded time, taking no user
// input -- and paint it at once. Once a loop runs it paints the window
// itself, and waiting there would only let handlers run under the caller.
void TCustomForm::PaintShown() {
  QWindow *window = windowHandle();
  if (!window) return;
  // Timers and posted events still run while we wait: one may delete this
  // form (and its window) under us.
  TNestedLoop nested({this});
  QTimer wake; // ends each wait below, so the deadline is seen
  wake.start(20);
  QDeadlineTimer deadline(1000);
  while (isVisible() && !window->isExposed() && !deadline.hasExpired()) {
    nested.Run([] {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::WaitForMoreEvents);
    });
    if (!nested.Survived()) return;
  }
  if (!isVisible() || !window->isExposed()) return;
  repaint();
  // Hands the painted pixels to the windowing system now.
  nested.Run([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

TWinControl *TCustomForm::ActiveControl() const {
  if (FActiveControl && FActiveControl->IsDestroying()) return nullptr;
  return FActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl *Value) {
  RecordActiveControl(Value);
  if (Value && isVisible() && !IsLoading()) Value->SetFocus();
}

// The link stays registered when another control becomes active: removing
// it would also cut any other link between the two, and a control that
// dies clears every link anyway.
void TCustomForm::RecordActiveControl(TWinControl *Control) {
  if (Control && Control != this) FreeNotification(Control);
  FActiveControl = Control == this ? nullptr : Control;
}

void TCustomForm::ControlFocused(TWinControl *Control) {
  RecordActiveControl(Control);
}

bool TCustomForm::ControlEntering(TWinControl *Control) {
  if (FEntered == Control) return false;
  if (Control != this) RecordActiveControl(Control);
  FEntered = Control;
  return true;
}

void TCustomForm::ControlExited(TWinControl *Control) {
  if (FEntered == Control) FEntered = nullptr;
}

void TCustomForm::ControlLeaving(TWinControl *Control) {
  const auto inside = [Control](const QWidget *w) {
    return w && (w == Control || Control->isAncestorOf(w));
  };
  if (inside(FActiveControl)) FActiveControl = nullptr;
  if (inside(FEntered)) FEntered = nullptr;
}

void TCustomForm::Notification(TComponent *AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == static_cast<TComponent *>(FActiveControl)) FActiveControl = nullptr;
  if (AComponent == static_cast<const TComponent *>(FEntered)) FEntered = nullptr;
}

void TCustomForm::TextChanged() {
  setWindowTitle(Text());
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || isVisible() || !Enabled())
    throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
  FModalResult = mrNone;
  QEventLoop loop;
  TNestedLoop nested({this});
  // Every way out -- a result, a close, the program ending, a throw -- leaves
  // the form as it was before: no pointer to the finished loop (Close and the
  // destructor follow it), the rest of the program no longer blocked, the
  // form hidden. A form that died meanwhile is not touched.
  class TModalSession {
  public:
    TModalSession(TCustomForm *Form, QEventLoop &Loop, const TNestedLoop &Nested)
        : FForm(Form), FNested(Nested) {
      FForm->FModalLoop = &Loop;
      FForm->setWindowModality(Qt::ApplicationModal);
    }
    ~TModalSession() {
      if (!FNested.Survived()) return;
      FForm->FModalLoop = nullptr;
      CallGuarded(FForm, [this] { FForm->SetVisible(false); });
      if (FNested.Survived()) FForm->setWindowModality(Qt::NonModal);
    }
    TModalSession(const TModalSession &) = delete;
    TModalSession &operator=(const TModalSession &) = delete;

  private:
    TCustomForm *FForm;
    const TNestedLoop &FNested;
  };
  std::optional<TModalSession> session(std::in_place, this, loop, nested);
  // The modal loop paints the form: no wait for the first paint here.
  ShowWindow();
  for (;;) {
    if (!nested.Survived()) return mrCancel;
    // Qt refuses to run a loop (-1) while the program is quitting.
    const bool refused = FModalResult == mrNone &&
                         nested.Run([&] { return loop.exec(QEventLoop::DialogExec); }) == -1;
    if (!nested.Survived()) return mrCancel;
    if (refused || (Application && Application->Terminated())) {
      FModalResult = mrCancel;
      break;
    }
    if (FModalResult == mrNone) continue;
    // A modal result closes the form the way Close does, and a handler may
    // still keep it open: by answering no, or by throwing, which is reported
    // (the standard error box) and leaves the form up for another try.
    TCloseAction action = caHide;
    bool closing = false;
    CallGuarded(this, [&] {
      if (!CloseQuery()) return;
      DoClose(action);
      closing = action != caNone;
    });
    if (!nested.Survived()) return mrCancel;
    if (!closing) {
      FModalResult = mrNone;
      continue;
    }
    if (action == caFree) FReleased = true;
    break;
  }
  const TModalResult result = FModalResult;
  session.reset();
  if (FReleased && nested.Survived()) deleteLater();
  return result;
}

void TCustomForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  if (FModalLoop && Value != mrNone) FModalLoop->exit();
}

void TCustomForm::Close() {
  if (FReleased || FClosing) return;
  if (FModalLoop) {
    if (FModalResult == mrNone) SetModalResult(mrCancel);
    return;
  }
  FClosing = true;
  QPointer<QWidget> alive(this);
  struct Reset {
    QPointer<QWidget> &alive;
    bool &flag;
    ~Reset() {
      if (alive) flag = false;
    }
  } reset{alive, FClosing};
  if (!CloseQuery() || !alive) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!alive || action == caNone) return;
  if (Application && Application->MainForm() == this) {
    SetVisible(false);
    if (action == caFree) Release();
    Application->Terminate();
    return;
  }
  switch (action) {
  case caHide:
    SetVisible(false);
    break;
  case caMinimize:
    showMinimized();
    break;
  case caFree:
    Release();
    break;
  case caNone:
    break;
  }
}

void TCustomForm::Release() {
  if (FReleased) return;
  FReleased = true;
  setVisible(false);
  StoreVisible(false);
  deleteLater();
}

void TCustomForm::CompleteCreation() {
  FinishLoading();
  DoCreate();
}

void TCustomForm::DoCreate() {
  CallGuarded(this, [this] { Fire(OnCreate, this); });
}
void TCustomForm::DoShow() {
  Fire(OnShow, this);
}
void TCustomForm::DoHide() {
  Fire(OnHide, this);
}
void TCustomForm::Activate() {
  Fire(OnActivate, this);
}
void TCustomForm::Deactivate() {
  Fire(OnDeactivate, this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  Fire(OnCloseQuery, this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction &Action) {
  Fire(OnClose, this, Action);
}

namespace {
TButton *FindButton(QWidget *root, bool wantDefault) {
  for (QObject *child : root->children()) {
    auto *w = qobject_cast<QWidget *>(child);
    if (!w) continue;
    if (auto *b = dynamic_cast<TButton *>(w)) {
      if ((wantDefault ? b->Default() : b->Cancel()) && b->isVisible() && b->isEnabled()) return b;
    }
    if (TButton *inner = FindButton(w, wantDefault)) return inner;
  }
  return nullptr;
}
} // namespace

bool TCustomForm::DialogKey(Word Key, TShiftState) {
  if (Key == VK_RETURN) {
    if (auto *focused = dynamic_cast<TButton *>(FindControl(QApplication::focusWidget()))) {
      focused->Click();
      return true;
    }
    if (TButton *b = FindButton(this, true)) {
      b->Click();
      return true;
    }
  } else if (Key == VK_ESCAPE) {
    if (TButton *b = FindButton(this, false)) {
      b->Click();
      return true;
    }
  }
  return false;
}

bool TCustomForm::DispatchEvent(QEvent *Event, QWidget *Target) {
  if (Target == this) {
    switch (Event->type()) {
    case QEvent::Close:
      // The window manager's close button: run Close, so that OnCloseQuery
      // and OnClose decide as they do for the program's own Close.
      Event->ignore();
      Close();
      return true;
    case QEvent::Show:
      if (!Event->spontaneous()) DoShow();
      break;
    case QEvent::Hide:
      if (!Event->spontaneous()) DoHide();
      break;
    case QEvent::WindowActivate:
      Activate();
      break;
    case QEvent::WindowDeactivate:
      Deactivate();
      break;
    default:
      break;
    }
  }
  return TWinControl::DispatchEvent(Event, Target);
}

} // namespace lp
