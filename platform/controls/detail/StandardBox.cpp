#include "detail/StandardBox.h"

#include "NestedLoop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace lp::detail {

namespace {

// The margins the window manager's frame adds around a window: its own once
// it is framed; before that those of another framed window of the program
// (a window manager frames its dialogs alike); none when nothing is framed.
QMargins FrameMargins(const QWidget &Window) {
  if (const QWindow *handle = Window.windowHandle(); handle && !handle->frameMargins().isNull())
    return handle->frameMargins();
  for (const QWidget *other : QApplication::topLevelWidgets()) {
    const QWindow *handle = other->windowHandle();
    if (other != &Window && other->isVisible() && handle && !handle->frameMargins().isNull())
      return handle->frameMargins();
  }
  return {};
}

// A message box centred, frame and all, on the primary screen's work area, as
// the program's own centred windows are. Qt's placement lifts a box without a
// parent above the centre by the height of the other windows' title bars, and
// places it before it is sized to its text.
class TCentredBox : public QMessageBox {
public:
  TCentredBox(Icon AIcon, const QString &Title, const QString &Text, StandardButtons Buttons)
      : QMessageBox(AIcon, Title, Text, Buttons) {
    // The window manager reports the frame a moment after the box is mapped,
    // and while it reparents the box Qt may read passing values; a window
    // manager may also place a dialog itself when it maps it (over its
    // parent), whatever place the program asked for. So the box follows what
    // is reported (frame, size, and a place other than its own) until all
    // has held for a tenth of a second. On a loaded machine the frame may
    // come seconds late, so the watch gives up only after ten seconds; by
    // then, or once steady, a user's move of the box is left alone.
    FFrameWatch.setInterval(10);
    QObject::connect(&FFrameWatch, &QTimer::timeout, this, [this] {
      const QWindow *handle = windowHandle();
      const QMargins margins = handle ? handle->frameMargins() : QMargins();
      if (!margins.isNull() &&
          (margins != FMargins || size() != FSize || geometry().topLeft() != FPlace)) {
        FMargins = margins;
        FSteadyChecks = 0;
        Centre();
      } else if (!margins.isNull()) {
        ++FSteadyChecks;
      }
      if (FSteadyChecks >= 10 || ++FFrameChecks >= 1000) FFrameWatch.stop();
    });
  }

protected:
  void showEvent(QShowEvent *Event) override {
    QMessageBox::showEvent(Event); // sizes the box to its text
    FMargins = FrameMargins(*this);
    Centre();
    FFrameChecks = FSteadyChecks = 0;
    FFrameWatch.start();
  }

private:
  void Centre() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    FSize = size();
    const QSize outer = FSize.grownBy(FMargins);
    // The client area's place, which Qt and the window manager agree on
    // whether or not the frame is known yet.
    FPlace = QPoint(area.x() + (area.width() - outer.width()) / 2 + FMargins.left(),
                    area.y() + (area.height() - outer.height()) / 2 + FMargins.top());
    setGeometry(QRect(FPlace, size()));
  }

  QMargins FMargins;
  QSize FSize;
  QPoint FPlace;
  QTimer FFrameWatch;
  int FFrameChecks = 0;
  int FSteadyChecks = 0;
};

} // namespace

String MessageText(const String &Text) {
  String shown = Text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

QMessageBox::Icon BoxIcon(TMsgDlgType Type) {
  switch (Type) {
  case mtWarning:
    return QMessageBox::Warning;
  case mtError:
    return QMessageBox::Critical;
  case mtInformation:
    return QMessageBox::Information;
  case mtConfirmation:
    return QMessageBox::Question;
  case mtCustom:
    break;
  }
  return QMessageBox::NoIcon;
}

TModalResult RunStandardBox(QMessageBox::Icon Icon, const String &Title, const String &Text,
                            QMessageBox::StandardButtons Buttons, TModalResult Dismissed) {
  static const struct {
    QMessageBox::StandardButton Button;
    TModalResult Result;
  } results[] = {{QMessageBox::Ok, mrOk},         {QMessageBox::Cancel, mrCancel},
                 {QMessageBox::Abort, mrAbort},   {QMessageBox::Retry, mrRetry},
                 {QMessageBox::Ignore, mrIgnore}, {QMessageBox::Yes, mrYes},
                 {QMessageBox::No, mrNo},         {QMessageBox::YesToAll, mrAll}};
  TCentredBox box(Icon, Title, MessageText(Text),
                  Buttons ? Buttons : QMessageBox::StandardButtons(QMessageBox::Ok));
  box.setTextFormat(Qt::PlainText);
  // The box has no parent, so nothing but this frame deletes it.
  const int pressed = TNestedLoop().Run([&] { return box.exec(); });
  for (const auto &row : results)
    if (pressed == row.Button) return row.Result;
  return Dismissed;
}

} // namespace lp::detail
