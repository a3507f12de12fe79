// Forms, the application object and the screen.
#pragma once

#include "Controls.h"

#include <QPointer>
#include <QStringList>

class QEventLoop;
class QApplication;
class TButton;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// TFormBorderStyle's bsNone/bsSingle serve panels and scroll boxes as well.
using TBorderStyle = TFormBorderStyle;
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

// A top-level window.
//
// Building: a derived form's constructor creates its components (owned by
// the form) under the loading state that this constructor sets, then the
// loader (CreateForm, or TApplication::CreateForm) runs FinishLoading -- every
// component's Loaded, in creation order -- and then OnCreate. A form built by
// plain `new` stays in the loading state until someone runs those steps.
//
// Left/Top/Width/Height are the outer frame on the screen, as in the
// platform; ClientWidth/ClientHeight the inside. Before the window manager
// has framed the window the frame is taken as the classic desktop's (4-pixel
// sizeable border and 19-pixel caption), so a form designed 435 x 360 has a
// 427 x 333 client area whatever frame the desktop draws later.
class TCustomForm : public TWinControl {
public:
  explicit TCustomForm(TComponent *AOwner);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // The control that has (or gets, when the form is shown) the focus. Writing
  // focuses it at once when the form is visible.
  TWinControl *ActiveControl() const;
  void SetActiveControl(TWinControl *Value);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() const override;
  void SetClientWidth(int Value) override;
  void SetClientHeight(int Value) override;
  void SetVisible(bool Value) override;

  // Shows the form (modeless) and brings it to the front.
  void Show();
  // Shows the form modally and returns its ModalResult once it is set or the
  // form is closed (mrCancel). Throws EInvalidOperation "Cannot make a
  // visible window modal" when the form is visible already.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  // Setting a non-zero value ends a running ShowModal.
  void SetModalResult(TModalResult Value);
  // Asks the form to close: OnCloseQuery may refuse; OnClose picks the action
  // (default caHide); caFree deletes the form later, from the event loop.
  // Closing the main form ends the application. Closing a form that is
  // already closing or released does nothing.
  void Close();
  // Deletes the form later, from the event loop (safe inside its handlers).
  void Release();

  // Runs FinishLoading, then OnCreate (an exception there is shown by the
  // standard error box and the form stays). The loader calls this once.
  void CompleteCreation();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

protected:
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction &Action);
  // Return and Escape that no control used: click the focused button or the
  // form's Default button, or the Cancel button. True when used.
  virtual bool DialogKey(Word Key, TShiftState Shift);

  void TextChanged() override;
  bool DispatchEvent(QEvent *Event, QWidget *Target) override;
  void Notification(TComponent *AComponent, TOperation Operation) override;

private:
  friend class TWinControl;
  void ApplyWindowFlags();
  void SetVisibleFlagOnly(bool Value);
  TPoint FrameSize() const override;
  void PlaceOnScreen();
  bool FixedSize() const;

  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  bool FKeyPreview = false;
  TWinControl *FActiveControl = nullptr;
  // The control whose OnEnter ran last and whose OnExit has not yet.
  QPointer<QWidget> FEntered;
  TModalResult FModalResult = mrNone;
  QEventLoop *FModalLoop = nullptr;
  bool FClosing = false;
  bool FReleased = false;
  bool FPlaced = false;
};

class TForm : public TCustomForm {
public:
  explicit TForm(TComponent *AOwner) : TCustomForm(AOwner) {}
};

// Builds a form under the loading protocol: constructs T(AOwner), then
// CompleteCreation. AOwner (or, when null, the form itself through caFree or
// the caller) owns the result.
template <class T> T *CreateForm(TComponent *AOwner) {
  T *form = new T(AOwner);
  try {
    form->CompleteCreation();
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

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
  // Handles the events waiting now and returns.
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

  // A message box with the platform's flags (MB_OK, MB_OKCANCEL, MB_YESNO,
  // ... and MB_ICON...); returns the button pressed (IDOK, IDCANCEL, ...).
  int MessageBox(const String &Text, const String &Caption, unsigned Flags);

protected:
  void Notification(TComponent *AComponent, TOperation Operation) override;

private:
  void FormCreated(TCustomForm *Form);
  void Install();

  QApplication *FOwnedApp = nullptr;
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

// The screen: the cursor override, installed fonts, size, open forms.
class TScreen : public TComponent {
public:
  explicit TScreen(TComponent *AOwner);
  ~TScreen() override;

  // While not crDefault, every window of the program shows this cursor,
  // whatever its controls would show. Writing crDefault ends the override.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // Installed font families, sorted.
  QStringList Fonts() const;
  int Width() const;
  int Height() const;
  // The resolution the forms were designed at and are laid out in.
  int PixelsPerInch() const { return 96; }
  int FormCount() const;
  TCustomForm *Forms(int Index) const;
  TCustomForm *ActiveForm() const;

private:
  TCursor FCursor = crDefault;
};

// The application and screen objects while a TApplication lives, else null.
extern TApplication *Application;
extern TScreen *Screen;

// Qt's cursor shape for a cursor identifier.
Qt::CursorShape CursorShape(TCursor Cursor);
