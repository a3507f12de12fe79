#include "detail/StandardBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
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
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent *Event) override {
    QMessageBox::showEvent(Event); // sizes the box to its text
    FMargins = FrameMargins(*this);
    Centre();
  }
  bool event(QEvent *Event) override {
    const bool handled = QMessageBox::event(Event);
    // Once framed, a frame other than the one guessed moves the box once more.
    if (Event->type() == QEvent::Expose && !FFramed && windowHandle() &&
        !windowHandle()->frameMargins().isNull()) {
      FFramed = true;
      if (windowHandle()->frameMargins() != FMargins) {
        FMargins = windowHandle()->frameMargins();
        Centre();
      }
    }
    return handled;
  }

private:
  void Centre() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = size().grownBy(FMargins);
    // A top-level window's position is that of its frame.
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
  }

  QMargins FMargins;
  bool FFramed = false;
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
  const int pressed = box.exec();
  for (const auto &row : results)
    if (pressed == row.Button) return row.Result;
  return Dismissed;
}

} // namespace lp::detail
