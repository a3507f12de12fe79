// Input reaching handlers: mouse order and coordinates, key preview, typed
// characters changed or swallowed, default and cancel buttons.
#include "Application.h"
#include "Button.h"
#include "CheckBox.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"
#include "ScrollBox.h"
#include "SpeedButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace lp;

namespace {

// A control around a native line edit, as data-aware edits are built.
class TEditProbe : public TWinControl {
public:
  explicit TEditProbe(TComponent *owner) : TWinControl(owner), Edit(new QLineEdit) {
    FClicksFromMouse = false;
    SetNativeControl(Edit);
    SetTabStop(true);
    SetBounds(0, 0, 120, 20);
  }
  QLineEdit *Edit;
};

class TClickProbe : public TCustomControl {
public:
  explicit TClickProbe(TComponent *owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetBounds(10, 10, 50, 40);
  }
};

struct FormFixture : testing::Test {
  TApplication app;
  TForm *Form = CreateForm<TForm>(nullptr);
  ~FormFixture() override { delete Form; }
  void ShowActive() {
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
  }
};

using Input = FormFixture;

TEST_F(Input, MouseEventsInOrderWithClientCoordinates) {
  auto *c = new TClickProbe(Form);
  c->SetParent(Form);
  std::vector<std::string> log;
  c->OnMouseDown = [&](TObject *, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
                  ((s & ssDouble) ? " double" : "") + ((s & ssShift) ? " shift" : ""));
  };
  c->OnMouseUp = [&](TObject *, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  c->OnClick = [&](TObject *) { log.push_back("click"); };
  c->OnDblClick = [&](TObject *) { log.push_back("dblclick"); };
  ShowActive();
  QTest::mouseClick(c, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
  QTest::mouseClick(c, Qt::RightButton, Qt::NoModifier, QPoint(6, 8));
  // The second press of a double click arrives as a double-click event; its
  // release is no click.
  QTest::mouseDClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
  EXPECT_EQ(log,
            (std::vector<std::string>{"down 0 5,7 shift", "up 0 5,7", "click", "down 1 6,8",
                                      "up 1 6,8", "dblclick", "down 0 1,2 double", "up 0 1,2"}));
  EXPECT_TRUE(c->Focused()) << "a click focuses a tab stop";
}

TEST_F(Input, KeyPreviewSeesKeysFirstAndMayChangeThem) {
  auto *edit = new TEditProbe(Form);
  edit->SetParent(Form);
  std::vector<std::string> log;
  Form->SetKeyPreview(true);
  Form->OnKeyPress = [&](TObject *sender, char &key) {
    EXPECT_EQ(sender, Form);
    log.push_back(std::string("form ") + key);
    if (key == 'a') key = 'b'; // the form changes a to b
  };
  edit->OnKeyPress = [&](TObject *, char &key) {
    log.push_back(std::string("edit ") + key);
    if (key == 'x') key = 0; // the edit swallows x
  };
  ShowActive();
  edit->SetFocus();
  QTest::keyClicks(edit->Edit, "axc");
  EXPECT_EQ(edit->Edit->text(), "bc");
  EXPECT_EQ(log,
            (std::vector<std::string>{"form a", "edit b", "form x", "edit x", "form c", "edit c"}));
}

TEST_F(Input, KeyDownGetsVirtualKeysAndZeroSwallows) {
  auto *edit = new TEditProbe(Form);
  edit->SetParent(Form);
  std::vector<int> keys;
  edit->OnKeyDown = [&](TObject *, Word &key, TShiftState) {
    keys.push_back(key);
    if (key == VK_LEFT) key = 0;
  };
  ShowActive();
  edit->SetFocus();
  QTest::keyClicks(edit->Edit, "ab");
  QTest::keyClick(edit->Edit, Qt::Key_Left); // swallowed: the cursor stays at the end
  QTest::keyClick(edit->Edit, Qt::Key_Backspace);
  EXPECT_EQ(keys, (std::vector<int>{'A', 'B', VK_LEFT, VK_BACK}));
  EXPECT_EQ(edit->Edit->text(), "a");
}

TEST_F(Input, ReturnAndEscapeClickTheDefaultAndCancelButtons) {
  auto *edit = new TEditProbe(Form);
  edit->SetParent(Form);
  auto *ok = new TButton(Form);
  ok->SetParent(Form);
  ok->SetDefault(true);
  auto *cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetCancel(true);
  std::vector<std::string> log;
  ok->OnClick = [&](TObject *) { log.push_back("ok"); };
  cancel->OnClick = [&](TObject *) { log.push_back("cancel"); };
  ShowActive();
  edit->SetFocus();
  QTest::keyClick(edit->Edit, Qt::Key_Return);
  QTest::keyClick(edit->Edit, Qt::Key_Escape);
  cancel->SetFocus();
  QTest::keyClick(cancel->findChild<QPushButton *>(), Qt::Key_Return); // the focused button
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel", "cancel"}));
}

TEST_F(Input, ButtonCaptionCarriesTheAccessKey) {
  auto *button = new TButton(Form);
  button->SetParent(Form);
  button->SetCaption("&Close");
  int clicks = 0;
  button->OnClick = [&](TObject *) { ++clicks; };
  ShowActive();
  EXPECT_EQ(button->findChild<QPushButton *>()->text(), "&Close");
  QTest::keyClick(Form->windowHandle(), Qt::Key_C, Qt::AltModifier);
  // The access key presses the button visibly, so the click comes a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 2000));
}

TEST_F(Input, TabFollowsTabOrder) {
  std::vector<TButton *> buttons;
  for (const char *name : {"First", "Second", "Third"}) {
    auto *b = new TButton(Form);
    b->SetName(name);
    b->SetParent(Form);
    b->SetLeft(static_cast<int>(buttons.size()) * 80);
    buttons.push_back(b);
  }
  buttons[2]->SetTabOrder(0); // Third, First, Second
  EXPECT_EQ(buttons[0]->TabOrder(), 1);
  ShowActive();
  buttons[2]->SetFocus();
  std::vector<QString> visited;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(Form->windowHandle(), Qt::Key_Tab);
    visited.push_back(FindControl(QApplication::focusWidget())->Name());
  }
  EXPECT_EQ(visited, (std::vector<QString>{"First", "Second", "Third"}));
}

// A form that shows with no ActiveControl gives the keyboard to the first
// stop of its ring, wherever that stop sits: Qt's own pick on activation took
// a container that is no stop (a scroll box, a panel), so the focus showed
// nowhere and Space or the arrows did nothing until the user pressed Tab.
using FirstFocus = FormFixture;

TEST_F(FirstFocus, AShownFormFocusesTheFirstStopOfItsRing) {
  struct Case {
    const char *name;
    std::function<void(TForm *)> build; // names the control to be focused "Want"
  };
  const Case cases[] = {
      {"check boxes put into a scroll box after the button beside it was made",
       [](TForm *f) {
         auto *box = CreateControl<TScrollBox>(f, "Box", f, 2, 3, 200, 150);
         CreateControl<TButton>(f, "Close", f, 210, 4, 75, 25);
         CreateControl<TCheckBox>(f, "Want", box, 4, 2, 150, 21);
         CreateControl<TCheckBox>(f, "Other", box, 4, 23, 150, 21);
       }},
      {"speed buttons on a panel before a button",
       [](TForm *f) {
         auto *panel = CreateControl<TPanel>(f, "Bar", f, 0, 0, 200, 32);
         CreateControl<TSpeedButton>(f, "Want", panel, 4, 4, 23, 22);
         CreateControl<TSpeedButton>(f, "Second", panel, 27, 4, 23, 22);
         CreateControl<TButton>(f, "Close", f, 10, 60, 75, 25);
       }},
      {"the ActiveControl wins over the first stop",
       [](TForm *f) {
         CreateControl<TButton>(f, "First", f, 10, 10, 75, 25);
         f->SetActiveControl(CreateControl<TButton>(f, "Want", f, 10, 40, 75, 25));
       }},
  };
  for (const Case &c : cases) {
    TForm *form = CreateForm<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    c.build(form);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form)) << c.name;
    TControl *focused = FindControl(QApplication::focusWidget());
    EXPECT_EQ(focused ? focused->Name().toStdString() : "(none)", "Want") << c.name;
    delete form;
  }
}

// The focus shows from the start: Qt's styles draw a native control's focus
// frame only once the keyboard has moved the focus inside its window, so the
// first control of a dialog opened by a key showed no frame at all.
TEST_F(FirstFocus, TheFirstFocusedNativeControlShowsItsFocusFrame) {
  auto *focused = CreateControl<TButton>(Form, "Focused", Form, 10, 10, 75, 25);
  auto *other = CreateControl<TButton>(Form, "Other", Form, 10, 50, 75, 25);
  focused->SetCaption("Same");
  other->SetCaption("Same");
  ShowActive();
  ASSERT_TRUE(focused->Focused());
  const QImage withFocus = focused->grab().toImage(), without = other->grab().toImage();
  EXPECT_NE(withFocus, without);
}

TEST_F(Input, AFormWithoutControlsGetsItsKeys) {
  std::string typed;
  Form->OnKeyPress = [&](TObject *, char &key) { typed += key; };
  ShowActive();
  QTest::keyClick(Form->windowHandle(), Qt::Key_O);
  QTest::keyClick(Form->windowHandle(), Qt::Key_K);
  EXPECT_EQ(typed, "ok");
}

TEST_F(Input, TypedCharactersWithCtrlAndAlt) {
  // Key events as the X server's keyboard sends them: Ctrl+letter carries its
  // control character as text, Alt+letter the plain letter.
  auto *edit = new TEditProbe(Form);
  edit->SetParent(Form);
  std::string pressed;
  edit->OnKeyPress = [&](TObject *, char &key) {
    pressed += key;
    if (key == 0x01) key = 'q'; // a handler may turn a control character into a letter
  };
  ShowActive();
  edit->SetFocus();
  const struct {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::string pressed; // what OnKeyPress saw
    QString typed;       // what reached the edit
  } cases[] = {
      {"a plain letter", Qt::Key_A, Qt::NoModifier, "a", "a", "a"},
      {"Ctrl+V is the paste character", Qt::Key_V, Qt::ControlModifier, "\x16", "\x16", ""},
      {"Ctrl+A changed by the handler types its letter", Qt::Key_A, Qt::ControlModifier, "\x01",
       "\x01", "q"},
      {"Ctrl+1 types nothing", Qt::Key_1, Qt::ControlModifier, "1", "", ""},
      {"Alt+a picks a menu item, types nothing", Qt::Key_A, Qt::AltModifier, "a", "", ""},
      {"AltGr reported as Ctrl+Alt types its character", Qt::Key_At,
       Qt::ControlModifier | Qt::AltModifier, "@", "@", "@"},
  };
  for (const auto &c : cases) {
    pressed.clear();
    edit->Edit->clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QCoreApplication::sendEvent(edit->Edit, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.mods, c.text);
    QCoreApplication::sendEvent(edit->Edit, &release);
    EXPECT_EQ(pressed, c.pressed) << c.name;
    EXPECT_EQ(edit->Edit->text(), c.typed) << c.name;
  }
}

TEST_F(Input, ScreenAndClientCoordinates) {
  auto *c = new TClickProbe(Form); // at 10, 10 on the form
  c->SetParent(Form);
  ShowActive();
  const TPoint origin = c->ClientOrigin();
  const QPoint expected = Form->mapToGlobal(QPoint(10, 10));
  EXPECT_EQ(origin, Point(expected.x(), expected.y()));
  EXPECT_EQ(c->ScreenToClient(Point(origin.X + 3, origin.Y + 4)), Point(3, 4));
  QCursor::setPos(origin.X + 5, origin.Y + 6);
  EXPECT_EQ(c->ScreenToClient(CursorPos()), Point(5, 6));
}

TEST_F(Input, EnterAndExitFollowTheFocus) {
  auto *first = new TEditProbe(Form);
  first->SetParent(Form);
  auto *second = new TEditProbe(Form);
  second->SetParent(Form);
  second->SetTop(30);
  std::vector<std::string> log;
  first->OnEnter = [&](TObject *) { log.push_back("enter first"); };
  first->OnExit = [&](TObject *) { log.push_back("exit first"); };
  second->OnEnter = [&](TObject *) { log.push_back("enter second"); };
  ShowActive();
  first->SetFocus();
  second->SetFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"enter first", "exit first", "enter second"}));
  EXPECT_EQ(Form->ActiveControl(), second);
}

TEST_F(Input, TypingIntoACompoundNativeWidgetRunsTheHandlers) {
  struct TEditableCombo : TWinControl {
    explicit TEditableCombo(TComponent *owner) : TWinControl(owner), Combo(new QComboBox) {
      Combo->setEditable(true);
      SetNativeControl(Combo);
      SetTabStop(true);
    }
    QComboBox *Combo;
  };
  auto *combo = new TEditableCombo(Form);
  combo->SetParent(Form);
  combo->OnKeyPress = [](TObject *, char &key) { key = static_cast<char>(toupper(key)); };
  ShowActive();
  combo->SetFocus();
  QTest::keyClicks(QApplication::focusWidget(), "arial");
  EXPECT_EQ(combo->Combo->currentText(), "ARIAL");
}

TEST_F(Input, HintsShowTheShortPartWhereShowHintHolds) {
  auto *panel = new TWinControl(Form);
  panel->SetParent(Form);
  auto *inner = new TClickProbe(Form);
  inner->SetParent(panel);
  inner->SetHint("First record|Moves to the first record");
  EXPECT_EQ(inner->toolTip(), "First record");
  EXPECT_FALSE(inner->ShowHint()) << "forms show no hints by default";
  Form->SetShowHint(true);
  EXPECT_TRUE(inner->ShowHint()) << "taken from the parents";
  inner->SetShowHint(false);
  EXPECT_FALSE(inner->ShowHint());
  EXPECT_FALSE(inner->ParentShowHint());
}

TEST_F(Input, DisabledControlTakesNoClicks) {
  auto *c = new TClickProbe(Form);
  c->SetParent(Form);
  int clicks = 0;
  c->OnClick = [&](TObject *) { ++clicks; };
  c->SetEnabled(false);
  ShowActive();
  QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------------------
// Guard flags come down when a throw leaves their scope.

// A native line edit whose own key handling fails, hosted by a control.
class TThrowingLineEdit : public QLineEdit {
public:
  bool FailNext = false;

protected:
  void keyPressEvent(QKeyEvent *Event) override {
    if (FailNext) {
      FailNext = false;
      throw Exception("key handling failed");
    }
    QLineEdit::keyPressEvent(Event);
  }
};

// Qt's event delivery is not built for exceptions: the frames a throw skips
// keep a guard pointer's bookkeeping (16 bytes). That is this test's doing,
// not the layer's, so the leak checker looks away for what this test
// allocates (Qt allocates that bookkeeping when it first guards the widget).
struct TLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  TLeaksIgnored() {
    __lsan_disable();
  }
  ~TLeaksIgnored() {
    __lsan_enable();
  }
#endif
};

class TReplayProbe : public TWinControl {
public:
  explicit TReplayProbe(TComponent *owner) : TWinControl(owner), Edit(new TThrowingLineEdit) {
    FClicksFromMouse = false;
    SetNativeControl(Edit);
    SetTabStop(true);
    SetBounds(0, 0, 120, 20);
  }
  TThrowingLineEdit *Edit;
};

TEST(GuardFlags, AThrowWhileAChangedKeyIsReplayedKeepsTheHandlersRunning) {
  [[maybe_unused]] TLeaksIgnored ignored;
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *edit = new TReplayProbe(form);
  edit->SetParent(form);
  int presses = 0;
  edit->OnKeyPress = [&](TObject *, char &key) {
    ++presses;
    key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  };
  int errors = 0;
  app.OnException = [&](TObject *, const Exception &) { ++errors; };
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  edit->SetFocus();
  edit->Edit->FailNext = true;
  QTest::keyClick(edit->Edit, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(errors, 1);
  QTest::keyClicks(edit->Edit, "bc");
  EXPECT_EQ(presses, 3) << "typing after the failure still runs OnKeyPress";
  EXPECT_EQ(edit->Edit->text(), "BC");
  delete form;
}

} // namespace
