#include "Application.h"

#include "NestedLoop.h"
#include "ScopedValue.h"
#include "Screen.h"
#include "SysUtils.h"
#include "detail/FormList.h"
#include "detail/StandardBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace lp {

using lp::detail::AllForms;

TApplication *Application = nullptr;

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(int &argc, char **argv) : TComponent(nullptr) {
  if (!QApplication::instance()) FOwnedApp = std::make_unique<QApplication>(argc, argv);
  Install();
}

TApplication::TApplication() : TComponent(nullptr) {
  Install();
}

void TApplication::Install() {
  Application = this;
  Screen = new TScreen(this);
  FTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  FPreviousReporter = SetExceptionReporter([this](TObject *Sender, const Exception &E) {
    const String &Message = E.Message();
    if (OnException) {
      OnException(Sender, E);
    } else if (FShowingException) {
      // An error box runs its own event loop; a handler that fails there
      // again (a paint handler repainting behind the box) would stack boxes
      // without end. The error still gets out, on standard error.
      std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    } else {
      const TScopedValue showing(FShowingException, true);
      ShowException(Message);
    }
  });
}

TApplication::~TApplication() {
  // Forms released a moment ago go first, then every form this object owns,
  // then forms nobody owns (splash and about windows) -- all while Qt is
  // still up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Destroying();
  FMainForm = nullptr;
  DestroyComponents();
  for (;;) {
    auto &forms = AllForms();
    auto it = std::find_if(forms.begin(), forms.end(),
                           [](TCustomForm *f) { return f->Owner() == nullptr; });
    if (it == forms.end()) break;
    delete *it;
  }
  SetExceptionReporter(std::move(FPreviousReporter));
  Screen = nullptr;
  Application = nullptr;
  FOwnedApp.reset();
}

void TApplication::Initialize() {}

void TApplication::FormCreated(TCustomForm *Form) {
  if (!FMainForm) FMainForm = Form;
}

int TApplication::Run() {
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    app->setQuitOnLastWindowClosed(false);
  if (FMainForm && !FTerminated) {
    FMainForm->Show();
    if (!FTerminated) QCoreApplication::exec();
  }
  return 0;
}

void TApplication::Terminate() {
  FTerminated = true;
  // Ends the running loops (the main one, modal ones). With none running
  // (the main form closed before Run reached the loop), Qt would instead
  // refuse every loop started later, modal boxes included.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
  TNestedLoop().Run([] { QCoreApplication::processEvents(); });
}

void TApplication::SetTitle(const String &Value) {
  FTitle = Value;
}

String TApplication::ExeName() const {
  return QCoreApplication::applicationFilePath();
}

void TApplication::ShowException(const String &Message) {
  lp::detail::RunStandardBox(QMessageBox::Critical, FTitle, Message, QMessageBox::Ok, mrOk);
}

void TApplication::HandleException(TObject *Sender) {
  lp::HandleException(Sender);
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == static_cast<TComponent *>(FMainForm)) {
    FMainForm = nullptr;
    if (!IsDestroying()) Terminate();
  }
}

int TApplication::MessageBox(const String &Text, const String &Caption, unsigned Flags) {
  static_assert(IDOK == mrOk && IDCANCEL == mrCancel && IDABORT == mrAbort && IDRETRY == mrRetry &&
                    IDIGNORE == mrIgnore && IDYES == mrYes && IDNO == mrNo,
                "a box's modal result is its ID number");
  TMsgDlgType type = mtCustom;
  switch (Flags & 0xF0) {
  case MB_ICONSTOP:
    type = mtError;
    break;
  case MB_ICONQUESTION:
    type = mtConfirmation;
    break;
  case MB_ICONWARNING:
    type = mtWarning;
    break;
  case MB_ICONINFORMATION:
    type = mtInformation;
    break;
  default:
    break;
  }
  QMessageBox::StandardButtons buttons;
  switch (Flags & 0x0F) {
  case MB_OKCANCEL:
    buttons = QMessageBox::Ok | QMessageBox::Cancel;
    break;
  case MB_ABORTRETRYIGNORE:
    buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    break;
  case MB_YESNOCANCEL:
    buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    break;
  case MB_YESNO:
    buttons = QMessageBox::Yes | QMessageBox::No;
    break;
  case MB_RETRYCANCEL:
    buttons = QMessageBox::Retry | QMessageBox::Cancel;
    break;
  default:
    buttons = QMessageBox::Ok;
    break;
  }
  // A box closed without a button answers with its cancel choice, a lone OK
  // with IDOK; a box offering neither (Yes/No, Abort/Retry/Ignore) answers 0,
  // which is no button's ID, so a caller never takes a dismissal for a choice.
  const int dismissed =
      buttons & QMessageBox::Cancel ? IDCANCEL : (buttons == QMessageBox::Ok ? IDOK : 0);
  return lp::detail::RunStandardBox(lp::detail::BoxIcon(type), Caption.isEmpty() ? FTitle : Caption,
                                    Text, buttons, dismissed);
}

void SetDesktopIdentity(const String &AppId) {
  QGuiApplication::setDesktopFileName(AppId);
  const QIcon builtIn(QStringLiteral(":/icons/%1.svg").arg(AppId));
  QApplication::setWindowIcon(QIcon::fromTheme(AppId, builtIn));
}

} // namespace lp
