// Forms: top-level windows built under the loading protocol.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"

#include <QPointer>

class QEventLoop;

namespace lp {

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
  // Where the form opens the first time it shows: at its own Left/Top
  // (poDesigned, poDefault), centred on the primary screen's work area
  // (poScreenCenter) or on the main form (poMainFormCenter; the screen for the
  // main form itself). Whatever the position, the form then opens inside the
  // work area of the screen at (or nearest to) that place, moved in and,
  // where it is sizeable and bigger than the work area, shrunk to it; a
  // fixed-size form bigger than the work area keeps its top-left corner (the
  // caption) inside. A place the program gives a form that already shows
  // stands as given.
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }

  // The window this form belongs to (not owned; null for none). A form with
  // a popup parent is a tool window of it: transient for it, so the window
  // system keeps it above that window only (fsStayOnTop asks no more than
  // that), hides it while that window is minimised and leaves it out of the
  // task list; it is shown without taking the keyboard focus. Value
  // destroyed first takes this form with it, as Qt deletes a window's child
  // windows: whoever holds the form must watch it (QPointer).
  TCustomForm *PopupParent() const;
  void SetPopupParent(TCustomForm *Value);

  // The control that has (or gets, when the form is shown) the focus. Writing
  // focuses it at once when the form is visible.
  TWinControl *ActiveControl() const;
  void SetActiveControl(TWinControl *Value);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() const override;
  void SetClientWidth(int Value) override;
  void SetClientHeight(int Value) override;
  void SetVisible(bool Value) override;
  // Qt's show()/hide() on the form: the same as SetVisible (placed on the
  // screen the first time, Tab order applied, ActiveControl focused). A
  // window with no ActiveControl and nothing of it focused yet gives the
  // focus to the first stop of its ring; the focus shows from the start.
  void setVisible(bool Visible) override;

  // Shows the form (modeless) and brings it to the front. Before any event
  // loop runs (a splash while the program starts up) it also paints the form
  // before returning: it waits up to a second for the windowing system to map
  // the window, handling timers and posted events meanwhile but no user
  // input, and returns at once if one of them deletes the form. Inside a
  // running loop it never waits: that loop paints the form.
  void Show();
  // Shows the form modally and returns its ModalResult once it is set or the
  // form is closed (mrCancel). Throws EInvalidOperation "Cannot make a
  // visible window modal" when the form is visible already. A close handler
  // (OnCloseQuery, OnClose) that throws refuses the close: the error is
  // reported and the form stays up. Returns mrCancel without touching the
  // form when it is deleted while it shows. On every way out the form is
  // hidden and no longer modal.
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
  bool DialogKey(Word Key, TShiftState Shift) override;

  void TextChanged() override;
  bool DispatchEvent(QEvent *Event, QWidget *Target) override;
  void Notification(TComponent *AComponent, TOperation Operation) override;

  void ControlFocused(TWinControl *Control) override;
  bool ControlEntering(TWinControl *Control) override;
  void ControlExited(TWinControl *Control) override;
  void ControlLeaving(TWinControl *Control) override;

private:
  void ApplyWindowFlags();
  void RecordActiveControl(TWinControl *Control);
  void ShowWindow();
  void PaintShown();
  TPoint FrameSize() const override;
  void PlaceOnScreen();
  void KeepOnScreen();
  bool FixedSize() const;

  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  bool FKeyPreview = false;
  QPointer<QWidget> FPopupParent;
  // Cleared by free notification when the control dies.
  TWinControl *FActiveControl = nullptr;
  // The control whose OnEnter ran last and whose OnExit has not yet; only
  // compared, never followed.
  const TWinControl *FEntered = nullptr;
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

} // namespace lp

#include "HeaderEnd.h"
