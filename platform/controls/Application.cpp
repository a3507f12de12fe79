#include "Application.h"

#include "ScopedValue.h"
#include "Screen.h"
#include "SysUtils.h"
#include "detail/FormList.h"
#include "detail/MessageText.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <algorithm>
#include <cstdio>

using lp::detail::AllForms;

TApplication *Application = nullptr;

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(int &argc, char **argv) : TComponent(nullptr) {
  if (!QApplication::instance()) FOwnedApp = new QApplication(argc, argv);
  Install();
}

TApplication::TApplication() : TComponent(nullptr) {
  Install();
}

void TApplication::Install() {
  Application = this;
  Screen = new TScreen(this);
  FTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  FPreviousReporter = SetExceptionReporter([this](TObject *Sender, const String &Message) {
    if (OnException) {
      OnException(Sender, Exception(Message));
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
  delete FOwnedApp;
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
  QCoreApplication::processEvents();
}

void TApplication::SetTitle(const String &Value) {
  FTitle = Value;
}

String TApplication::ExeName() const {
  return QCoreApplication::applicationFilePath();
}

void TApplication::ShowException(const String &Message) {
  QMessageBox box(QMessageBox::Critical, FTitle, lp::detail::MessageText(Message), QMessageBox::Ok);
  box.exec();
}

void TApplication::HandleException(TObject *Sender) {
  ::HandleException(Sender);
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == static_cast<TComponent *>(FMainForm)) {
    FMainForm = nullptr;
    if (!IsDestroying()) Terminate();
  }
}

int TApplication::MessageBox(const String &Text, const String &Caption, unsigned Flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (Flags & 0xF0) {
  case MB_ICONSTOP:
    icon = QMessageBox::Critical;
    break;
  case MB_ICONQUESTION:
    icon = QMessageBox::Question;
    break;
  case MB_ICONWARNING:
    icon = QMessageBox::Warning;
    break;
  case MB_ICONINFORMATION:
    icon = QMessageBox::Information;
    break;
  default:
    break;
  }
  struct Choice {
    QMessageBox::StandardButton button;
    int id;
  };
  std::vector<Choice> choices;
  switch (Flags & 0x0F) {
  case MB_OKCANCEL:
    choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  case MB_ABORTRETRYIGNORE:
    choices = {{QMessageBox::Abort, IDABORT},
               {QMessageBox::Retry, IDRETRY},
               {QMessageBox::Ignore, IDIGNORE}};
    break;
  case MB_YESNOCANCEL:
    choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  case MB_YESNO:
    choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    break;
  case MB_RETRYCANCEL:
    choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  default:
    choices = {{QMessageBox::Ok, IDOK}};
    break;
  }
  QMessageBox::StandardButtons buttons;
  for (const Choice &c : choices) buttons |= c.button;
  QMessageBox box(icon, Caption.isEmpty() ? FTitle : Caption, lp::detail::MessageText(Text),
                  buttons);
  const int pressed = box.exec();
  for (const Choice &c : choices)
    if (pressed == c.button) return c.id;
  // Closed without a button: the box's cancel choice, as the platform reports it.
  return buttons & QMessageBox::Cancel ? IDCANCEL : choices.front().id;
}
