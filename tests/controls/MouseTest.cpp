// The mouse as controls see it: MouseDown/MouseMove/MouseUp with the button
// and the shift state, and capture -- while a button is held, moves and the
// release keep coming to the control that took the press, wherever the
// pointer goes. Input is routed through the window, as a user's is.
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"

#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Records every mouse virtual it sees, as "down/move/up button shift x,y".
class TMouseProbe : public TCustomControl {
public:
  TMouseProbe(TComponent *owner, const char *name) : TCustomControl(owner) {
    SetName(QString::fromLatin1(name));
  }
  std::vector<std::string> Log;

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Record("down", static_cast<int>(Button), Shift, X, Y);
    TCustomControl::MouseDown(Button, Shift, X, Y);
  }
  void MouseMove(TShiftState Shift, int X, int Y) override {
    Record("move", -1, Shift, X, Y);
    TCustomControl::MouseMove(Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    Record("up", static_cast<int>(Button), Shift, X, Y);
    TCustomControl::MouseUp(Button, Shift, X, Y);
  }

private:
  void Record(const char *what, int button, TShiftState shift, int x, int y) {
    Log.push_back(std::string(what) + (button >= 0 ? " " + std::to_string(button) : "") + " " +
                  ShiftText(shift) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  static std::string ShiftText(TShiftState s) {
    std::string t;
    for (auto [flag, name] : {std::pair{ssShift, "S"},
                              {ssAlt, "A"},
                              {ssCtrl, "C"},
                              {ssLeft, "L"},
                              {ssRight, "R"},
                              {ssMiddle, "M"},
                              {ssDouble, "D"}})
      if (s & flag) t += name;
    return t.empty() ? "-" : t;
  }
};

// A form 300 x 200 (client) with probe A at 10,10 and probe B at 150,10,
// each 100 x 80, shown and active.
struct Mouse : testing::Test {
  TApplication app;
  TForm *Form = CreateForm<TForm>(nullptr);
  TMouseProbe *A = new TMouseProbe(Form, "A");
  TMouseProbe *B = new TMouseProbe(Form, "B");
  QWindow *Window = nullptr;
  void SetUp() override {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(50, 50, 300, 200);
    for (auto [probe, left] : {std::pair{A, 10}, {B, 150}}) {
      probe->SetParent(Form);
      probe->SetBounds(left, 10, 100, 80);
    }
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Window = Form->windowHandle();
  }
  ~Mouse() override { delete Form; }
};

TEST_F(Mouse, ButtonAndShiftStateAsPressed) {
  const struct {
    const char *Name;
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Modifiers;
    std::vector<std::string> Expected;
  } rows[] = {
      {"left", Qt::LeftButton, Qt::NoModifier, {"down 0 L 5,6", "up 0 - 5,6"}},
      {"right with Shift", Qt::RightButton, Qt::ShiftModifier, {"down 1 SR 5,6", "up 1 S 5,6"}},
      {"middle with Ctrl and Alt",
       Qt::MiddleButton,
       Qt::ControlModifier | Qt::AltModifier,
       {"down 2 ACM 5,6", "up 2 AC 5,6"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    QTest::mouseMove(Window, QPoint(15, 16));
    A->Log.clear();
    QTest::mousePress(Window, row.Button, row.Modifiers, QPoint(15, 16));
    QTest::mouseRelease(Window, row.Button, row.Modifiers, QPoint(15, 16));
    EXPECT_EQ(A->Log, row.Expected);
  }
}

TEST_F(Mouse, MovesCarryTheButtonsHeldAndTheModifierKeys) {
  QTest::mouseMove(Window, QPoint(20, 20));
  A->Log.clear();
  QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseMove(Window, QPoint(25, 22));
  QTest::mousePress(Window, Qt::RightButton, Qt::NoModifier, QPoint(25, 22));
  QTest::mouseMove(Window, QPoint(26, 23));
  QTest::mouseRelease(Window, Qt::RightButton, Qt::NoModifier, QPoint(26, 23));
  QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, QPoint(26, 23));
  EXPECT_EQ(A->Log, (std::vector<std::string>{"down 0 L 10,10", "move L 15,12", "down 1 LR 15,12",
                                              "move LR 16,13", "up 1 L 16,13", "up 0 - 16,13"}));
  // The modifier keys held during a move, as the windowing system reports them.
  A->Log.clear();
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), A->mapToGlobal(QPointF(30, 30)),
                   Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
  QApplication::sendEvent(A, &move);
  EXPECT_EQ(A->Log, (std::vector<std::string>{"move SCL 30,30"}));
}

TEST_F(Mouse, ThePressingControlKeepsTheMouseUntilTheRelease) {
  QTest::mouseMove(Window, QPoint(20, 20));
  A->Log.clear();
  B->Log.clear();
  QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseMove(Window, QPoint(170, 30));  // over B
  QTest::mouseMove(Window, QPoint(-40, -30)); // outside the window, up and left
  QTest::mouseMove(Window, QPoint(500, 400)); // outside, down and right
  QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
  EXPECT_EQ(A->Log, (std::vector<std::string>{"down 0 L 10,10", "move L 160,20", "move L -50,-40",
                                              "move L 490,390", "up 0 - 490,390"}));
  EXPECT_TRUE(B->Log.empty()) << B->Log.front();
  // Released: the control under the pointer gets the moves again.
  QTest::mouseMove(Window, QPoint(170, 30));
  EXPECT_EQ(B->Log, (std::vector<std::string>{"move - 20,20"}));
}

} // namespace
