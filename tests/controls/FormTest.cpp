// Forms: the loading protocol, close actions, modal showing, the standard
// error box for an exception leaving a handler, and the screen cursor.
#include "Form.h"
#include "Application.h"
#include "BoxCloser.h"
#include "Button.h"
#include "ComboBox.h"
#include "Dialogs.h"
#include "GuiTestSupport.h"
#include "Panel.h"
#include "Screen.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace lp;

namespace {

// Drives real windows through the form layer and checks what comes back: handler counts, modal
// results, window flags and the text of message boxes. Each test constructs its own TApplication
// before any form, and forms created with a null owner are deleted by the test unless closing or a
// parent frees them. Calls that block, such as ShowModal and ShowMessage, need their way out
// arranged first, by a queued timer or a TBoxCloser already in scope. The log declared here is
// shared by the logged panel and form below, so a test that reads it must clear it first.
std::vector<std::string> gLog;

// Writes one entry when constructed and one when Loaded runs, so a test can compare the order of
// both across several components.
class TLoggedPanel : public TPanel {
public:
  TLoggedPanel(TComponent *owner, const char *name) : TPanel(owner) {
    SetName(QString::fromLatin1(name));
    // IsLoading is asked inside the constructor, so the suffix appears only if the loading state
    // already reaches a component while it is being built. During CreateForm the entry reads
    // "create Panel1 loading"; outside loading it would be "create Panel1".
    gLog.push_back(std::string("create ") + name + (IsLoading() ? " loading" : ""));
  }

protected:
  void Loaded() override {
    TPanel::Loaded();
    gLog.push_back("Loaded " + Name().toStdString());
  }
};

// Both panels are owned by the form, but Panel2 sits on Panel1, so owner and parent differ for it.
// The form frees both, and nobody else may delete them.
class TLoggedForm : public TForm {
public:
  explicit TLoggedForm(TComponent *owner) : TForm(owner) {
    SetName("LoggedForm");
    Panel1 = new TLoggedPanel(this, "Panel1");
    Panel1->SetParent(this);
    Panel2 = new TLoggedPanel(this, "Panel2");
    Panel2->SetParent(Panel1);
    // The handler is attached during construction but must not run until the loading protocol is
    // over; its log entry is expected last.
    OnCreate = Bind(this, &TLoggedForm::FormCreate);
  }
  void FormCreate(TObject *) { gLog.push_back("FormCreate"); }
  TLoggedPanel *Panel1;
  TLoggedPanel *Panel2;

protected:
  void Loaded() override {
    TForm::Loaded();
    gLog.push_back("Loaded form");
  }
};

TEST(Form, LoadingThenLoadedInCreationOrderThenOnCreate) {
  TApplication app;
  gLog.clear();
  TLoggedForm *form = nullptr;
  app.CreateForm(form);
  // The constructors run first, while loading is on. Then Loaded reaches the form before the
  // components it owns, and OnCreate comes after all of them, so a FormCreate handler may rely on
  // every Loaded having run.
  EXPECT_EQ(gLog, (std::vector<std::string>{"create Panel1 loading", "create Panel2 loading",
                                            "Loaded form", "Loaded Panel1", "Loaded Panel2",
                                            "FormCreate"}));
  EXPECT_FALSE(form->IsLoading() || form->Panel1->IsLoading());
  EXPECT_EQ(app.MainForm(), form);
  TForm *second = nullptr;
  app.CreateForm(second);
  EXPECT_EQ(app.MainForm(), form) << "the first form stays the main form";
  // The application owns forms made through CreateForm, which is why this test deletes neither of
  // them.
  EXPECT_EQ(form->Owner(), &app);
}

TEST(Form, CloseActions) {
  TApplication app;
  const struct {
    const char *name;
    TCloseAction action;
    // visible is compared only when the form survived, so its value in the caFree row has no
    // effect. A minimised window still counts as visible to Qt, hence true for caMinimize.
    bool visible, alive;
  } rows[] = {{"caNone keeps the window", caNone, true, true},
              {"caHide hides it", caHide, false, true},
              {"caFree destroys it later", caFree, false, false},
              {"caMinimize minimises it", caMinimize, true, true}};
  for (const auto &row : rows) {
    auto *form = CreateForm<TForm>(nullptr);
    int closes = 0;
    form->OnClose = [&](TObject *sender, TCloseAction &action) {
      EXPECT_EQ(sender, form);
      EXPECT_EQ(action, caHide) << "the default action";
      action = row.action;
      ++closes;
    };
    form->Show();
    // The QPointer turns null when the widget is destroyed, so it can be asked after a caFree
    // close, when form itself may dangle.
    QPointer<QWidget> alive(form);
    form->Close();
    form->Close(); // a second close of a released form does no harm
    // No event loop runs here, so a deferred deletion would stay queued; delivering it by hand
    // makes the liveness check below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bool(alive), row.alive) << row.name;
    if (alive) {
      EXPECT_EQ(form->isVisible(), row.visible) << row.name;
      if (row.action == caMinimize) {
        EXPECT_TRUE(form->isMinimized());
      }
      delete form;
    }
    // The second Close asks OnClose again for every action but caFree, even when the form is
    // already hidden or minimised: 2 calls. After caFree the release is pending and the second
    // Close is ignored: 1 call.
    EXPECT_EQ(closes, row.action == caFree ? 1 : 2) << row.name;
  }
}

// Closing with caFree while a close of the same form is under way: the form
// closes once and is freed once, whatever the handlers do meanwhile.
TEST(Form, AFreeingCloseDuringACloseFreesOnce) {
  TApplication app;
  const struct {
    const char *Name;
    std::function<void(TForm *)> DuringClose; // runs inside OnClose
    bool Modal;
  } rows[] = {
      {"Close again", [](TForm *f) { f->Close(); }, false},
      {"Release", [](TForm *f) { f->Release(); }, false},
      {"Hide (deactivation closes it again)", [](TForm *f) { f->Hide(); }, false},
      {"Close again, modal", [](TForm *f) { f->Close(); }, true},
      {"Release, modal", [](TForm *f) { f->Release(); }, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    auto *form = CreateForm<TForm>(nullptr);
    int closes = 0, queries = 0;
    form->OnCloseQuery = [&](TObject *, bool &) {
      ++queries;
      // Unless the nested Close is ignored while the query runs, this handler would call itself
      // without end. The count of one query at the end proves that it is.
      form->Close(); // a close asked for while the query runs
    };
    form->OnClose = [&](TObject *, TCloseAction &action) {
      ++closes;
      // The action is set before the nested call, so every row asks for the form to be freed and
      // then disturbs that same close from inside.
      action = caFree;
      row.DuringClose(form);
    };
    // Hiding a window can deactivate it, so this handler adds another Close from within the
    // closing itself.
    form->OnDeactivate = [&](TObject *) { form->Close(); };
    QPointer<QWidget> alive(form);
    if (row.Modal) {
      // ShowModal does not return until the form closes, so the close is queued first and fires
      // inside the modal loop.
      QTimer::singleShot(0, [&] { form->Close(); });
      // The form releases itself during this call, yet ShowModal must still return a result; this
      // holds only if the destruction waits until the call is done.
      EXPECT_EQ(form->ShowModal(), mrCancel);
    } else {
      form->Show();
      form->Close();
    }
    // The handlers capture this variable by reference, so clearing it leaves none of them with the
    // old address. From here on only the QPointer tells whether the form lives.
    form = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(queries, 1);
  }
}

TEST(Form, CloseQueryCanRefuse) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  // canClose is passed by reference and is the handler's answer; false stops the close before the
  // form is hidden.
  form->OnCloseQuery = [](TObject *, bool &canClose) { canClose = false; };
  form->Show();
  form->Close();
  EXPECT_TRUE(form->isVisible());
  delete form;
}

TEST(Form, ClosingTheMainFormEndsRun) {
  TApplication app;
  TForm *main = nullptr;
  app.CreateForm(main);
  // The close is queued from OnShow instead of called there, so it arrives once events are
  // processed and not in the middle of the handler. Run must then return 0 even if the close came
  // before its loop started.
  main->OnShow = [&](TObject *) { QTimer::singleShot(0, [&] { main->Close(); }); };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(main->isVisible());
  // The main form closed while Show painted it, before the loop ran: boxes
  // shown afterwards (a last message on the way out) still run.
  TBoxCloser closer;
  ShowMessage("Goodbye.");
  EXPECT_EQ(closer.Boxes().size(), 1u);
}

TEST(Form, ShowModalReturnsTheButtonsModalResult) {
  TApplication app;
  auto *dialog = CreateForm<TForm>(nullptr);
  auto *ok = new TButton(dialog);
  ok->SetParent(dialog);
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  int clicks = 0;
  ok->OnClick = [&](TObject *) { ++clicks; };
  // The click goes to the native QPushButton inside the TButton, the widget that takes the mouse.
  // It is timed because ShowModal blocks. OnClick runs and the button's mrOk becomes the form's
  // result, which ends the loop.
  QTimer::singleShot(20, [&] { ok->findChild<QPushButton *>()->click(); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(dialog->isVisible());
  // Closing a modal form gives mrCancel; showing it visible is refused.
  QTimer::singleShot(20, [&] { dialog->Close(); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  dialog->Show();
  // The form must be hidden when ShowModal is called. The ordinary Show above breaks that
  // precondition, so the call throws and starts no loop.
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
  delete dialog;
}

TEST(Form, ExceptionInAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
  TApplication app;
  app.SetTitle("Error Demo");
  auto *form = CreateForm<TForm>(nullptr);
  auto *button = new TButton(form);
  button->SetParent(form);
  int clicks = 0;
  button->OnClick = [&](TObject *) {
    ++clicks;
    // Raises the conversion error whose text is checked below. It leaves the handler but must be
    // caught before it reaches Qt's event dispatch.
    StrToInt("12a");
  };
  form->Show();
  TBoxCloser boxes;
  // The click is delivered synchronously: the handler throws, the box opens and the closer
  // dismisses it, all before this call returns. That is why the next line can count boxes without
  // waiting.
  QTest::mouseClick(button->findChild<QPushButton *>(), Qt::LeftButton);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Title, "Error Demo");
  EXPECT_EQ(boxes.Boxes()[0].Text, "'12a' is not a valid integer value");
  // Still running: the next click runs the handler again.
  QTest::mouseClick(button->findChild<QPushButton *>(), Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  delete form;
}

TEST(Form, AFailingPaintHandlerShowsOneBoxNotEndlessOnes) {
  TApplication app;
  struct TBrokenPaint : TCustomControl {
    using TCustomControl::TCustomControl;
    int Paints = 0;
    void Paint() override {
      ++Paints;
      throw Exception("cannot paint");
    }
  };
  auto *form = CreateForm<TForm>(nullptr);
  auto *broken = new TBrokenPaint(form);
  broken->SetParent(form);
  // The box stays open a while, with repaints of the control requested.
  TBoxCloser closer;
  // Holding the box open gives the repaint requested below time to arrive while the first error is
  // still on screen.
  closer.HoldMs = 50;
  closer.OnShow = [&](QMessageBox *) { broken->Repaint(); };
  form->Show();
  // Both conditions are needed: the first box must have appeared, and no modal widget may remain.
  // Testing only for the absence of a box would succeed before the first paint.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !closer.Boxes().empty() && !QApplication::activeModalWidget(); }, 5000));
  EXPECT_EQ(closer.Boxes().size(), 1u);
  // At least two paints prove that painting failed again after the first error. Without this
  // check, a single box could also mean that the repaint never happened.
  EXPECT_GE(broken->Paints, 2);
  delete form;
}

TEST(Form, OnExceptionReplacesTheErrorBox) {
  TApplication app;
  std::vector<QString> seen;
  app.OnException = [&](TObject *, const Exception &e) { seen.push_back(e.Message()); };
  TObject sender;
  // CallGuarded runs the callable and hands whatever it throws to the application. With
  // OnException set no box opens, so no TBoxCloser is needed here.
  CallGuarded(&sender, [] { throw EConvertError("'' is not a valid integer value"); });
  EXPECT_EQ(seen, std::vector<QString>{"'' is not a valid integer value"});
}

// OnException gets the exception raised, not a copy rebuilt from its text, so
// a handler can tell the kinds apart.
TEST(Form, OnExceptionCanTellTheKindsApart) {
  TApplication app;
  std::string kind;
  app.OnException = [&](TObject *, const Exception &e) {
    // The cast works on the dynamic type, so it succeeds only if the thrown object itself arrives.
    // Anything that is neither of the two derived kinds, including the base class, falls through
    // to "plain".
    kind = dynamic_cast<const EConvertError *>(&e)       ? "convert"
           : dynamic_cast<const EInvalidOperation *>(&e) ? "operation"
                                                         : "plain";
  };
  const struct {
    const char *name;
    // A plain function pointer, so the rows can hold only lambdas that capture nothing.
    void (*raise)();
    const char *kind;
  } rows[] = {
      {"a conversion error", [] { StrToInt("x"); }, "convert"},
      {"an invalid operation", [] { throw EInvalidOperation("no"); }, "operation"},
      {"the base class", [] { throw Exception("base"); }, "plain"},
      {"not one of the layer's", [] { throw std::runtime_error("std"); }, "plain"},
  };
  TObject sender;
  for (const auto &row : rows) {
    // Without clearing, a row whose exception never reached the handler could pass on the answer
    // left by the row before. A std::runtime_error must arrive too, presented as an Exception of
    // neither derived kind.
    kind.clear();
    CallGuarded(&sender, row.raise);
    EXPECT_EQ(kind, row.kind) << row.name;
  }
}

TEST(Form, ExceptionInOnCreateIsShownAndTheFormStays) {
  TApplication app;
  struct TFailingForm : TForm {
    explicit TFailingForm(TComponent *owner) : TForm(owner) {
      OnCreate = [](TObject *) { throw Exception("Table not found"); };
    }
  };
  // The closer must exist before CreateForm, because the box opens inside that call. The failure
  // does not undo the creation: form is still assigned and becomes the main form.
  TBoxCloser boxes;
  TFailingForm *form = nullptr;
  app.CreateForm(form);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Table not found");
  EXPECT_EQ(app.MainForm(), form);
}

TEST(Form, FocusNeedsAVisibleWindow) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
  // ADD_FAILURE catches the case where nothing is thrown.
  try {
    panel->SetFocus();
    ADD_FAILURE() << "focused a hidden window";
  } catch (const EInvalidOperation &e) {
    EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
  }
  form->Show();
  // Window activation is asynchronous. Focus asked for before the window is active might not be
  // held yet, and Focused could then answer false.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  panel->SetFocus();
  EXPECT_TRUE(panel->Focused());
  EXPECT_EQ(form->ActiveControl(), panel);
  delete form;
}

TEST(Form, DeactivateWhenAnotherWindowBecomesActive) {
  TApplication app;
  auto *first = CreateForm<TForm>(nullptr);
  auto *second = CreateForm<TForm>(nullptr);
  int deactivations = 0;
  first->OnDeactivate = [&](TObject *sender) {
    EXPECT_EQ(sender, first);
    ++deactivations;
  };
  first->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(first));
  second->Show();
  // The deactivation of the first form comes with the second one's activation, so the count is
  // read only after that has arrived.
  ASSERT_TRUE(QTest::qWaitForWindowActive(second));
  EXPECT_EQ(deactivations, 1);
  delete second;
  delete first;
}

// The splash and about windows: close on deactivation or a click, free
// themselves on close. Hiding a window deactivates it, which closes it again
// while it is closing; that second close must do nothing.
TEST(Form, AWindowThatClosesOnDeactivationFreesItselfOnce) {
  TApplication app;
  auto *main = CreateForm<TForm>(nullptr);
  auto *splash = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(splash);
  panel->SetParent(splash);
  panel->SetAlign(alClient);
  int closes = 0, deactivations = 0;
  splash->OnDeactivate = [&](TObject *sender) {
    ++deactivations;
    Screen->SetCursor(crArrow);
    splash->Close();
    // Compared after Close on purpose: with caFree the destruction is deferred, so the rest of
    // this handler still runs on a living form.
    EXPECT_EQ(sender, splash);
  };
  panel->OnClick = [&](TObject *) { splash->Close(); };
  splash->OnClose = [&](TObject *, TCloseAction &action) {
    ++closes;
    action = caFree;
  };
  QPointer<QWidget> alive(splash);
  main->Show();
  splash->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
  // The click closes the splash, which hides it; hiding may deactivate it, and OnDeactivate then
  // calls Close a second time. OnClose must still be counted once.
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // Waiting processes events, which lets the deferred deletion happen and the QPointer become
  // null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alive; }, 2000));
  EXPECT_EQ(closes, 1);
  // Whether hiding produces a deactivation depends on the platform, so none or one is accepted,
  // while the number of closes is exact.
  EXPECT_LE(deactivations, 1);
  // The deactivation handler may have set an application-wide cursor. It has to be undone, since
  // the cursor test starts by requiring that none is set.
  Screen->SetCursor(crDefault);
  delete main;
}

TEST(Form, ScreenCenterPlacesTheFrameInTheMiddle) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 300, 200);
  form->SetPosition(poScreenCenter);
  // On a desktop with 1920 usable pixels across, a form 300 wide belongs at (1920 - 300) / 2 =
  // 810. SetBounds put it at 0, so Left shows whether the position was applied on showing.
  const int expectedLeft =
      (QGuiApplication::primaryScreen()->availableGeometry().width() - 300) / 2;
  form->Show();
  EXPECT_NEAR(form->Left(), expectedLeft, 4); // the desktop's frame may differ a little
  delete form;
}

TEST(Form, BorderStylesAndStayOnTop) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  form->SetBorderStyle(bsDialog);
  form->SetClientWidth(632);
  form->SetClientHeight(453);
  // Equal minimum and maximum sizes are what stop resizing in Qt. Both follow the client size,
  // which was set after the border style, so each change of size has to move the two limits along.
  EXPECT_EQ(form->minimumSize(), QSize(632, 453)) << "a dialog has a fixed size";
  EXPECT_EQ(form->maximumSize(), QSize(632, 453));
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  form->SetBorderStyle(bsNone);
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  form->SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  form->SetCaption("Form1");
  EXPECT_EQ(form->windowTitle(), "Form1");
  delete form;
}

// ---------------------------------------------------------------------------
// Nested loops: every way out of ShowModal, the wait in Show, Repaint.

TEST(Modal, ACloseHandlerThatThrowsRefusesTheCloseAndTheFormStaysWhole) {
  const struct {
    const char *name;
    bool inCloseQuery; // else in OnClose
  } rows[] = {{"OnCloseQuery throws", true}, {"OnClose throws", false}};
  for (const auto &row : rows) {
    TApplication app;
    auto *dialog = CreateForm<TForm>(nullptr);
    int tries = 0;
    // Throws on the first attempt only, so a run that works counts exactly two: one refused close
    // and one accepted.
    const auto refuseOnce = [&tries] {
      if (++tries == 1) throw Exception("Title is required");
    };
    if (row.inCloseQuery)
      dialog->OnCloseQuery = [&](TObject *, bool &) { refuseOnce(); };
    else
      dialog->OnClose = [&](TObject *, TCloseAction &) { refuseOnce(); };
    TBoxCloser boxes;
    bool upDuringTheBox = false, modalDuringTheBox = false;
    // The state is sampled while the error box is up, because after ShowModal returns the form is
    // hidden and no longer modal whatever happened before.
    boxes.OnShow = [&](QMessageBox *) {
      upDuringTheBox = dialog->isVisible();
      modalDuringTheBox = dialog->windowModality() == Qt::ApplicationModal;
    };
    // Presses OK (a modal result) whenever no box is up and none is pending.
    QTimer ok;
    // The timer keeps firing inside the nested loops, including the box's own, so it must leave
    // the form alone while a box is open. The mrNone test means a second press happens only if the
    // refused close reset the result: mrOk, exception, box, mrNone, mrOk again.
    QObject::connect(&ok, &QTimer::timeout, [&] {
      if (dialog->isVisible() && dialog->ModalResult() == mrNone &&
          !qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        dialog->SetModalResult(mrOk);
    });
    ok.start(5);
    EXPECT_EQ(dialog->ShowModal(), mrOk) << row.name;
    // Left running, the timer would press OK during the second ShowModal below, which expects
    // mrCancel.
    ok.stop();
    EXPECT_EQ(tries, 2) << row.name;
    ASSERT_EQ(boxes.Boxes().size(), 1u) << row.name;
    EXPECT_EQ(boxes.Boxes()[0].Text, "Title is required") << row.name;
    EXPECT_TRUE(upDuringTheBox) << row.name;
    EXPECT_TRUE(modalDuringTheBox) << row.name;
    // Every way out leaves the form hidden, not modal, and free of the loop.
    EXPECT_FALSE(dialog->isVisible()) << row.name;
    EXPECT_FALSE(dialog->Visible()) << row.name;
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal) << row.name;
    // A Close outside any modal loop must leave nothing behind that spoils the next ShowModal,
    // which still has to wait for its own close.
    dialog->Close();
    QTimer::singleShot(10, [&] { dialog->Close(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << row.name;
    delete dialog;
  }
}

TEST(Modal, AFormDeletedWhileItShowsModallyIsNotTouched) {
  TApplication app;
  QPointer<TForm> dialog = CreateForm<TForm>(nullptr);
  QTimer::singleShot(10, [&] { delete dialog.data(); });
  // The object is destroyed while its own ShowModal is on the stack. The call must notice this
  // after its loop and return mrCancel without reading a member.
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(dialog.isNull());
  // Nothing is left blocked: another form still shows modally.
  auto *next = CreateForm<TForm>(nullptr);
  QTimer::singleShot(10, [&] { next->SetModalResult(mrOk); });
  EXPECT_EQ(next->ShowModal(), mrOk);
  delete next;
}

TEST(Show, AFormDeletedDuringTheFirstPaintIsNotTouched) {
  TApplication app;
  QPointer<TForm> form = CreateForm<TForm>(nullptr);
  // Before any loop runs, Show waits for the window and so runs timers.
  QTimer::singleShot(0, [&] { delete form.data(); });
  // The queued deletion fires inside this call, so Show has to check that the form still exists
  // before it goes on after waiting.
  form->Show();
  EXPECT_TRUE(form.isNull());
}

TEST(Show, InsideARunningLoopShowAndRepaintRunNoOtherHandler) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = CreateControl<TPanel>(form, "Panel1", form, 0, 0, 50, 50);
  // The first showing, where Show may wait and run timers, is done before the loop starts. Hiding
  // again makes the "Show" row a real showing, and that row leaves the form visible for the
  // repaint rows after it.
  form->Show();
  form->Hide();
  const struct {
    const char *name;
    std::function<void()> call;
  } rows[] = {{"Show", [&] { form->Show(); }},
              {"Repaint of the form", [&] { form->Repaint(); }},
              {"Update of the form", [&] { form->Update(); }},
              {"Repaint of a control", [&] { panel->Repaint(); }}};
  for (const auto &row : rows) {
    // A handler that, run from inside the call, could have deleted what the
    // caller holds.
    bool otherRan = false, ranInside = true;
    QTimer other;
    other.setSingleShot(true);
    QObject::connect(&other, &QTimer::timeout, [&] { otherRan = true; });
    QEventLoop loop;
    // Runs once the loop is executing, which is the condition under test; the same calls made
    // before any loop may process events.
    QTimer::singleShot(0, &loop, [&] {
      // The second timer is due at once, so a call that processed events would fire it and set
      // otherRan.
      other.start(0);
      row.call();
      // Taken straight after the call, because the loop itself may run the other timer a moment
      // later. ranInside starts as true, so a row whose callback never ran fails.
      ranInside = otherRan;
      loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(ranInside) << row.name;
  }
  EXPECT_TRUE(form->isVisible());
  delete form;
}

TEST(Boxes, ShowMessageAndMessageBoxCarryTheTitle) {
  TApplication app;
  app.SetTitle("Tome");
  TBoxCloser boxes;
  ShowMessage("Saved.");
  EXPECT_EQ(app.MessageBox("Go on?", "Question", MB_OK | MB_ICONQUESTION), IDOK);
  const std::vector<TShownBox> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Title, "Tome");
  EXPECT_EQ(shown[0].Text, "Saved.");
  EXPECT_EQ(shown[1].Title, "Question");
  EXPECT_EQ(shown[1].Icon, QMessageBox::Question);
}

TEST(Boxes, ACarriageReturnBreaksTheLine) {
  TApplication app;
  TBoxCloser closer;
  const struct {
    const char *name;
    std::function<void(const String &)> show;
  } boxes[] = {
      {"ShowMessage", [](const String &m) { ShowMessage(m); }},
      {"MessageDlg", [](const String &m) { MessageDlg(m, mtInformation, mbOK); }},
      {"MessageBox", [&](const String &m) { app.MessageBox(m, "Note", MB_OK); }},
      {"error box", [&](const String &m) { app.ShowException(m); }},
  };
  for (const auto &b : boxes) {
    // One closer serves all the rows, so its record is emptied to let each row expect exactly one
    // box.
    closer.Clear();
    // A lone CR becomes one LF, CR LF also becomes one and not two, and two CRs give two LFs,
    // which keeps the empty line. The pair therefore has to be recognised before single CRs are
    // replaced.
    b.show("lone\rCR LF\r\nempty line follows\r\rend");
    ASSERT_EQ(closer.Boxes().size(), 1u) << b.name;
    EXPECT_EQ(closer.Boxes()[0].Text, "lone\nCR LF\nempty line follows\n\nend") << b.name;
  }
}

TEST(Boxes, MapTheirIconsAndButtonsAndAnswerWithThePressedOne) {
  TApplication app;
  app.SetTitle("Tome");
  // Stands for closing a box without pressing any of its buttons.
  constexpr auto dismiss = TBoxCloser::Dismiss;
  const struct {
    const char *name;
    std::function<int(const String &)> show;
    QMessageBox::StandardButton press;
    // Where a row passes an empty caption, the application's title is expected instead: "" gives
    // "Tome".
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // A dismissed box answers by its buttons: IDCANCEL when there is a Cancel, IDOK when OK is the
    // only one, and 0 for Yes/No, where neither may be assumed. MessageDlg differs, answering
    // mrCancel even with OK alone.
    int answer;
  } cases[] = {
      {"MessageBox Yes/No, No pressed",
       [&](const String &m) { return app.MessageBox(m, "Ask", MB_YESNO | MB_ICONQUESTION); },
       QMessageBox::No, "Ask", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, IDNO},
      {"MessageBox Abort/Retry/Ignore, Retry pressed",
       [&](const String &m) {
         return app.MessageBox(m, "Disk", MB_ABORTRETRYIGNORE | MB_ICONSTOP);
       },
       QMessageBox::Retry, "Disk", QMessageBox::Critical,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, IDRETRY},
      {"MessageBox OK/Cancel dismissed",
       [&](const String &m) { return app.MessageBox(m, "", MB_OKCANCEL | MB_ICONWARNING); },
       dismiss, "Tome", QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
      {"MessageBox OK dismissed",
       [&](const String &m) { return app.MessageBox(m, "", MB_OK | MB_ICONINFORMATION); }, dismiss,
       "Tome", QMessageBox::Information, QMessageBox::Ok, IDOK},
      {"MessageBox Yes/No dismissed answers no choice",
       [&](const String &m) { return app.MessageBox(m, "Ask", MB_YESNO); }, dismiss, "Ask",
       QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, 0},
      {"MessageDlg confirmation, Yes pressed",
       [](const String &m) { return MessageDlg(m, mtConfirmation, mbYesNoCancel); },
       QMessageBox::Yes, "Confirm", QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, mrYes},
      {"MessageDlg error, Ignore pressed",
       [](const String &m) { return MessageDlg(m, mtError, mbAbort | mbIgnore); },
       QMessageBox::Ignore, "Error", QMessageBox::Critical,
       QMessageBox::Abort | QMessageBox::Ignore, mrIgnore},
      {"MessageDlg custom without buttons gets OK, dismissed",
       [](const String &m) { return MessageDlg(m, mtCustom, 0); }, dismiss, "Tome",
       QMessageBox::NoIcon, QMessageBox::Ok, mrCancel},
      {"error box",
       [&](const String &m) {
         // ShowException gives no answer, so the row returns a fixed 0 to fit the table's
         // signature.
         app.ShowException(m);
         return 0;
       },
       QMessageBox::Ok, "Tome", QMessageBox::Critical, QMessageBox::Ok, 0},
  };
  // Markup in a message is shown as typed: it may quote a user's input.
  const String text = "<b>5 < 6</b>";
  for (const auto &c : cases) {
    TBoxCloser closer;
    // The answer has to be chosen before the box opens, since show returns only once the box is
    // gone.
    closer.Answer(c.press);
    EXPECT_EQ(c.show(text), c.answer) << c.name;
    ASSERT_EQ(closer.Boxes().size(), 1u) << c.name;
    const TShownBox shown = closer.Boxes()[0];
    EXPECT_EQ(shown.Title, c.title) << c.name;
    EXPECT_EQ(shown.Text, text) << c.name;
    EXPECT_EQ(shown.Format, Qt::PlainText) << c.name;
    EXPECT_EQ(shown.Icon, c.icon) << c.name;
    EXPECT_EQ(shown.Buttons, c.buttons) << c.name;
  }
}

TEST(Screen, CursorOverridesEveryWindowUntilDefault) {
  TApplication app;
  // An override cursor is application-wide, so this also checks that earlier tests in the process
  // put it back.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt keeps override cursors on a stack. The second cursor must replace the first, not be pushed
  // above it, or the single crDefault below would uncover the hourglass instead of leaving none.
  Screen->SetCursor(crArrow);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Screen->Fonts().contains("Liberation Sans"));
  EXPECT_GT(Screen->Width(), 0);
}

// ---------------------------------------------------------------------------
// A focused control that dies or moves to another form leaves no trace in its
// form (ActiveControl and re-showing the form followed a freed pointer, or
// pulled the focus into the other form).

struct TFocusScene {
  // After Kill, Panel and Focused may point to destroyed objects, so only Form and Other may be
  // used from then on.
  TForm *Form;
  TPanel *Panel;        // owned by the form, on the form
  TWinControl *Focused; // owned by Panel, on Panel
  // Set only by the rows that move a control; otherwise it stays null and deleting it does
  // nothing.
  TForm *Other = nullptr;
};

TEST(StaleFocus, AFocusedControlThatDiesIsForgotten) {
  TApplication app;
  const struct {
    const char *Name;
    std::function<TWinControl *(TPanel *)> Make;
    std::function<void(TFocusScene &)> Kill;
  } rows[] = {
      {"button, its owner's DestroyComponents", [](TPanel *p) { return new TButton(p); },
       [](TFocusScene &s) { s.Panel->DestroyComponents(); }},
      {"button deleted", [](TPanel *p) { return new TButton(p); },
       [](TFocusScene &s) { delete s.Focused; }},
      {"combo box (focus in its native body), its parent deleted",
       [](TPanel *p) { return new TComboBox(p); }, [](TFocusScene &s) { delete s.Panel; }},
      {"combo box set as ActiveControl, its owner's DestroyComponents",
       [](TPanel *p) { return new TComboBox(p); },
       [](TFocusScene &s) {
         // Here the form remembers the control through an explicit assignment as well as through
         // the focus, and both traces must vanish.
         s.Form->SetActiveControl(s.Focused);
         s.Panel->DestroyComponents();
       }},
      {"button moved onto another form", [](TPanel *p) { return new TButton(p); },
       [](TFocusScene &s) {
         s.Other = CreateForm<TForm>(nullptr);
         s.Focused->SetParent(s.Other);
       }},
      {"its panel moved onto another form", [](TPanel *p) { return new TComboBox(p); },
       [](TFocusScene &s) {
         s.Other = CreateForm<TForm>(nullptr);
         // The focused combo box is not moved itself but goes along inside its panel, so the form
         // must also notice when an ancestor of its active control leaves.
         s.Panel->SetParent(s.Other);
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TFocusScene s;
    s.Form = CreateForm<TForm>(nullptr);
    s.Panel = new TPanel(s.Form);
    s.Panel->SetParent(s.Form);
    s.Panel->SetBounds(0, 0, 200, 100);
    s.Focused = row.Make(s.Panel);
    s.Focused->SetParent(s.Panel);
    s.Focused->SetTabStop(true);
    s.Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.Form));
    s.Focused->SetFocus();
    QCoreApplication::processEvents();
    // Confirms the starting point; without it, the null expected after Kill could simply mean that
    // nothing was ever focused. For a combo box the native inner widget has the focus, yet the
    // form must report the outer control.
    ASSERT_EQ(s.Form->ActiveControl(), s.Focused);
    row.Kill(s);
    EXPECT_EQ(s.Form->ActiveControl(), nullptr);
    // Showing a form again may give the focus back to the control it remembers, so this round trip
    // would bring out a stale pointer that ActiveControl alone did not reveal.
    s.Form->Hide();
    s.Form->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.Form->ActiveControl(), nullptr);
    // The panel still belongs to this form even when it sits on the other one, so it is destroyed
    // here, before the window it was moved to.
    delete s.Form;
    delete s.Other;
  }
}

// The screen's fonts name each family once, by its plain name: Qt tags a
// family that several foundries supply ("Nimbus Sans [UKWN]").
TEST(Screen, FontsListEachFamilyOnceWithoutFoundryTags) {
  TApplication app;
  const QStringList fonts = Screen->Fonts();
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString &font : fonts) EXPECT_FALSE(font.contains(u'[')) << font.toStdString();
  // Stripping the tags can make two families equal, as with the same name from two foundries;
  // those must be merged, or the set would be smaller than the list.
  EXPECT_EQ(QSet<QString>(fonts.begin(), fonts.end()).size(), fonts.size()) << "no family twice";
  // Every installed family is there under its plain name.
  for (QString family : QFontDatabase::families()) {
    // Removes one bracketed tag at the end and the spaces around it: "Nimbus Sans [UKWN]" becomes
    // "Nimbus Sans". The loop variable is a copy because it is edited here.
    family.remove(QRegularExpression(QStringLiteral(R"(\s*\[[^\]]*\]\s*$)")));
    EXPECT_TRUE(fonts.contains(family)) << family.toStdString();
  }
}

// A form with a popup parent is a tool window of that parent (Qt makes it
// transient for it), above it only, opening without taking the focus, in
// its place and with its settings kept; without one it stands alone again.
TEST(Form, APopupParentMakesAToolWindowOfIt) {
  TApplication app;
  auto *main = CreateForm<TForm>(nullptr);
  // A QPointer, because deleting the popup parent at the end also destroys this form, so the test
  // must not delete it itself.
  QPointer<TForm> tool = CreateForm<TForm>(nullptr);
  tool->SetBorderStyle(bsNone);
  tool->SetFormStyle(fsStayOnTop);
  tool->SetBounds(40, 50, 200, 60);
  tool->SetPopupParent(main);
  EXPECT_EQ(tool->PopupParent(), main);
  EXPECT_EQ(tool->windowType(), Qt::Tool);
  // The form style is still fsStayOnTop, but its window flag is held back while there is a popup
  // parent; it returns once the parent is cleared.
  EXPECT_FALSE(tool->windowFlags() & Qt::WindowStaysOnTopHint) << "above its parent only";
  EXPECT_TRUE(tool->windowFlags() & Qt::FramelessWindowHint) << "still borderless";
  EXPECT_TRUE(tool->testAttribute(Qt::WA_ShowWithoutActivating));
  // Rect takes edges, not sizes: 40 + 200 = 240 and 50 + 60 = 110. Changing the parent must not
  // move or resize the form.
  EXPECT_EQ(tool->BoundsRect(), Rect(40, 50, 240, 110));
  EXPECT_EQ(tool->Parent(), nullptr) << "a window, not a control of its parent";
  tool->Show();
  ASSERT_NE(tool->windowHandle(), nullptr);
  EXPECT_EQ(tool->windowHandle()->transientParent(), main->windowHandle());

  tool->SetPopupParent(nullptr);
  EXPECT_EQ(tool->windowType(), Qt::Window);
  EXPECT_TRUE(tool->windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt hides a widget when its window flags or parent change, so a form that was showing has to be
  // shown again as part of the switch.
  EXPECT_TRUE(tool->Visible());

  // Given again, the form goes with its parent as Qt's child windows do.
  tool->SetPopupParent(main);
  delete main;
  EXPECT_TRUE(tool.isNull());
}

} // namespace
