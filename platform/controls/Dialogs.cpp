#include "Dialogs.h"

#include "Application.h"
#include "Form.h"
#include "detail/MessageText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {
String BoxTitle() {
  if (Application) return Application->Title();
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
} // namespace

void ShowMessage(const String &Msg) {
  QMessageBox box(QMessageBox::NoIcon, BoxTitle(), lp::detail::MessageText(Msg), QMessageBox::Ok);
  // The platform's boxes show their text literally; a message may quote input.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

TModalResult MessageDlg(const String &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  String title = BoxTitle();
  switch (DlgType) {
  case mtWarning:
    icon = QMessageBox::Warning;
    title = QStringLiteral("Warning");
    break;
  case mtError:
    icon = QMessageBox::Critical;
    title = QStringLiteral("Error");
    break;
  case mtInformation:
    icon = QMessageBox::Information;
    title = QStringLiteral("Information");
    break;
  case mtConfirmation:
    icon = QMessageBox::Question;
    title = QStringLiteral("Confirm");
    break;
  case mtCustom:
    break;
  }
  static const struct {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    TModalResult result;
  } table[] = {{mbYes, QMessageBox::Yes, mrYes},
               {mbNo, QMessageBox::No, mrNo},
               {mbOK, QMessageBox::Ok, mrOk},
               {mbCancel, QMessageBox::Cancel, mrCancel},
               {mbAbort, QMessageBox::Abort, mrAbort},
               {mbRetry, QMessageBox::Retry, mrRetry},
               {mbIgnore, QMessageBox::Ignore, mrIgnore},
               {mbAll, QMessageBox::YesToAll, mrAll}};
  QMessageBox::StandardButtons buttons;
  for (const auto &row : table)
    if (Buttons & row.button) buttons |= row.qt;
  if (!buttons) buttons = QMessageBox::Ok;
  QMessageBox box(icon, title, lp::detail::MessageText(Msg), buttons);
  box.setTextFormat(Qt::PlainText);
  const int pressed = box.exec();
  for (const auto &row : table)
    if (pressed == row.qt) return row.result;
  return mrCancel;
}
