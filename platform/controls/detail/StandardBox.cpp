#include "detail/StandardBox.h"

#include "NestedLoop.h"

namespace lp::detail {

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
  QMessageBox box(Icon, Title, MessageText(Text),
                  Buttons ? Buttons : QMessageBox::StandardButtons(QMessageBox::Ok));
  box.setTextFormat(Qt::PlainText);
  // The box has no parent, so nothing but this frame deletes it.
  const int pressed = TNestedLoop().Run([&] { return box.exec(); });
  for (const auto &row : results)
    if (pressed == row.Button) return row.Result;
  return Dismissed;
}

} // namespace lp::detail
