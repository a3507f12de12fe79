// The application object: the program's forms, its event loop and its
// standard error box.
#pragma once

#include "HeaderBegin.h"

#include "Form.h"

#include <memory>

class QApplication;

namespace lp {

using TExceptionEvent = std::function<void(TObject *Sender, const Exception &E)>;

// The application object: one per program, the owner of the forms it
// creates. Construct it first in main; `Application` points to it while it
// lives, and it reports every exception that leaves an event handler.
class TApplication : public TComponent {
public:
  // Creates the QApplication from the program's arguments when none exists
  // (it owns it then). argc must outlive the object, as Qt requires.
  TApplication(int &argc, char **argv);
  // Uses the QApplication that already exists (tests). Precondition: one does.
  TApplication();
  // Deletes the forms it owns, then the screen object and an owned QApplication.
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application, sets Reference to it before its
  // OnCreate runs, and makes the first form created this way the main form.
  template <class T> void CreateForm(T *&Reference) {
    T *form = new T(this);
    Reference = form;
    FormCreated(form);
    form->CompleteCreation();
  }
  // Shows the main form and runs the event loop until the main form closes or
  // Terminate is called. Returns the exit code 0.
  int Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles the events waiting now and returns. Handlers run meanwhile and
  // may delete anything: a caller that holds components checks them with a
  // TNestedLoop around the call.
  void ProcessMessages();

  TCustomForm *MainForm() const { return FMainForm; }
  const String &Title() const { return FTitle; }
  void SetTitle(const String &Value);
  // Full path of the program file.
  String ExeName() const;

  // The standard error box: an error message box titled with the
  // application's title, showing the message exactly as raised, with one OK
  // button. Returns when the user closed it.
  void ShowException(const String &Message);
  // Reports the exception being handled: OnException when assigned, the
  // standard error box otherwise. Call inside a catch block. An exception
  // that fails while an error box is open goes to standard error instead of
  // a second box (a failing paint handler would otherwise stack boxes).
  void HandleException(TObject *Sender);
  TExceptionEvent OnException;

  // A message box with the MB_ flags (MB_OK, MB_OKCANCEL, MB_YESNO,
  // ... and MB_ICON...), titled Caption (the application's title when empty),
  // Text shown literally; returns the button pressed (IDOK, IDCANCEL, ...).
  // Closed without a button it answers IDCANCEL when it offers Cancel, IDOK
  // when OK is its only button, and 0 otherwise.
  int MessageBox(const String &Text, const String &Caption, unsigned Flags);

protected:
  void Notification(TComponent *AComponent, TOperation Operation) override;

private:
  void FormCreated(TCustomForm *Form);
  void Install();

  // The QApplication this object made (null when one existed already); goes
  // last in the destructor, after every form.
  std::unique_ptr<QApplication> FOwnedApp;
  TCustomForm *FMainForm = nullptr;
  String FTitle;
  bool FTerminated = false;
  bool FShowingException = false;
  TExceptionReporter FPreviousReporter;
};

constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                   MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10,
                   MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The application object while a TApplication lives, else null.
extern TApplication *Application;

// Tells the desktop who the program is: AppId ("org.example.toolbardemo") is
// the name of its desktop entry, so a Wayland compositor matches its windows
// to that entry (the app id), and every window shows the program's icon: the
// icon theme's icon of that name where the program is installed, else the
// one built into the program as ":/icons/<AppId>.svg" (lp_desktop_icon).
// Call it once the application object exists.
void SetDesktopIdentity(const String &AppId);

} // namespace lp

#include "HeaderEnd.h"
