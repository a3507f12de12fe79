/*
 * Shows modal message boxes and a one-line text prompt. ShowMessage and MessageDlg work out a
 * title and Qt buttons, then leave running the box to RunStandardBox. InputQuery runs its own
 * QInputDialog and hands the text back through its reference argument.
 */
#include "Dialogs.h"

#include "Application.h"
#include "Form.h"
#include "detail/StandardBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>

namespace lp {

namespace {
String BoxTitle() {
  if (Application) return Application->Title();
  // Only the last suffix goes: "tool.v2.exe" gives "tool.v2".
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
} // namespace

void ShowMessage(const String &Msg) {
  lp::detail::RunStandardBox(QMessageBox::NoIcon, BoxTitle(), Msg, QMessageBox::Ok, mrOk);
}

TModalResult MessageDlg(const String &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  static const struct {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Qt;
  } buttonsOf[] = {{mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},
                   {mbOK, QMessageBox::Ok},         {mbCancel, QMessageBox::Cancel},
                   {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
                   {mbIgnore, QMessageBox::Ignore}, {mbAll, QMessageBox::YesToAll}};
  QMessageBox::StandardButtons buttons;
  // mbYesNoCancel is 1 | 2 | 8 = 11, which picks the Yes, No and Cancel rows. Bits without a row
  // are ignored.
  for (const auto &row : buttonsOf)
    if (Buttons & row.Button) buttons |= row.Qt;
  String title = BoxTitle();
  switch (DlgType) {
  case mtWarning:
    title = QStringLiteral("Warning");
    break;
  case mtError:
    title = QStringLiteral("Error");
    break;
  case mtInformation:
    title = QStringLiteral("Information");
    break;
  case mtConfirmation:
    title = QStringLiteral("Confirm");
    break;
  // The only listed type that keeps the application's title.
  case mtCustom:
    break;
  }
  return lp::detail::RunStandardBox(lp::detail::BoxIcon(DlgType), title, Msg, buttons, mrCancel);
}

bool InputQuery(const String &ACaption, const String &APrompt, String &Value) {
  // The guarded pointer turns null if the dialog is destroyed elsewhere, which the check after
  // exec relies on.
  QPointer<QInputDialog> dialog = new QInputDialog(QApplication::activeWindow());
  dialog->setWindowTitle(ACaption);
  dialog->setLabelText(APrompt);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setTextValue(Value);
  // The box may die with its parent while it runs (a timer closing the
  // window): only a box that survived is read.
  const int result = dialog->exec();
  if (!dialog) return false;
  // Copied out first, because the dialog is deleted before the result is judged.
  const String text = dialog->textValue();
  delete dialog;
  if (result != QDialog::Accepted) return false;
  Value = text;
  return true;
}

} // namespace lp
