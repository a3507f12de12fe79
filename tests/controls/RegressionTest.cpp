// Faults fixed in the layer, one labelled group each: a focus record that
// outlived its control, layout that waited for the first show, guard flags a
// throw could leave raised, and a popup menu that touched itself after its
// own event loop.
#include "Application.h"
#include "Button.h"
#include "Calendar.h"
#include "ComboBox.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"
#include "PopupMenu.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

using namespace lp;
#endif

namespace {

// ---------------------------------------------------------------------------
// A focused control that dies or moves to another form leaves no trace in its
// form (ActiveControl and re-showing the form followed a freed pointer, or
// pulled the focus into the other form).

struct TFocusScene {
  TForm *Form;
  TPanel *Panel;        // owned by the form, on the form
  TWinControl *Focused; // owned by Panel, on Panel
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
    ASSERT_EQ(s.Form->ActiveControl(), s.Focused);
    row.Kill(s);
    EXPECT_EQ(s.Form->ActiveControl(), nullptr);
    s.Form->Hide();
    s.Form->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.Form->ActiveControl(), nullptr);
    delete s.Form;
    delete s.Other;
  }
}

// ---------------------------------------------------------------------------
// Geometry, alignment and resize notifications take effect at once on a form
// that was never shown (a calendar reported cells sized from Qt's default).

TEST(HiddenLayout, SizesAlignmentAndOnResizeApplyBeforeTheFirstShow) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetAlign(alClient);
  auto *calendar = new TCalendar(form);
  calendar->SetParent(panel);
  calendar->SetAlign(alClient);
  int formResizes = 0, panelResizes = 0;
  form->OnResize = [&](TObject *) { ++formResizes; };
  panel->OnResize = [&](TObject *) { ++panelResizes; };

  form->SetClientWidth(708);
  form->SetClientHeight(351);
  ASSERT_FALSE(form->isVisible());
  EXPECT_EQ(formResizes, 2);
  EXPECT_EQ(panelResizes, 2);
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 708, 351));
  // The panel's raised bevel takes one pixel each side; seven columns share
  // the 706 x 349 pixels left, less six grid lines each way.
  EXPECT_EQ(calendar->BoundsRect(), Rect(1, 1, 707, 350));
  EXPECT_EQ(calendar->ColWidths(0), 100);
  EXPECT_EQ(calendar->RowHeights(0), 49);

  panel->SetBounds(0, 0, 10, 10); // aligned: the form puts it back at once
  EXPECT_EQ(panel->BoundsRect(), Rect(0, 0, 708, 351));

  // Showing the form brings Qt's held-back resize events: no second round.
  const int before = panelResizes;
  form->Show();
  QCoreApplication::processEvents();
  EXPECT_EQ(panelResizes, before);
  delete form;
}

// ---------------------------------------------------------------------------
// Guard flags come down when a throw leaves their scope.

// A calendar whose cell check fails once, as an overriding control's may.
class TFailingCalendar : public TCalendar {
public:
  using TCalendar::TCalendar;
  bool FailNext = false;

protected:
  bool SelectCell(int ACol, int ARow) override {
    if (FailNext) {
      FailNext = false;
      throw Exception("cell check failed");
    }
    return TCalendar::SelectCell(ACol, ARow);
  }
};

TEST(GuardFlags, AThrowWhileTheCalendarMovesItsCellKeepsReadOnly) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *calendar = new TFailingCalendar(form);
  calendar->SetParent(form);
  calendar->SetBounds(0, 0, 448, 175);
  calendar->SetCalendarDate(EncodeDate(2024, 5, 15));
  calendar->FailNext = true;
  EXPECT_THROW(calendar->SetDay(20), Exception);
  calendar->SetReadOnly(true);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  const int col = calendar->Col(), row = calendar->Row();
  // A click on another day of a read-only calendar moves nothing.
  const TRect other = calendar->CellRect(col == 1 ? 2 : 1, row == 2 ? 3 : 2);
  QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    calendar->mapTo(form, QPoint(other.Left + 5, other.Top + 5)));
  EXPECT_EQ(calendar->Col(), col);
  EXPECT_EQ(calendar->Row(), row);
  delete form;
}

// A combo box whose text-change step fails once, as an overriding control's may.
class TFailingComboBox : public TComboBox {
public:
  using TComboBox::TComboBox;
  bool FailNext = false;

protected:
  void TextChanged() override {
    TComboBox::TextChanged();
    if (FailNext) {
      FailNext = false;
      throw Exception("text change failed");
    }
  }
};

TEST(GuardFlags, AThrowWhileTheComboBoxSyncsItsTextKeepsTextWritesWorking) {
  TApplication app;
  TFailingComboBox combo(nullptr);
  combo.SetStyle(csDropDownList);
  combo.SetItems({"Alpha", "Beta", "Gamma"});
  combo.FailNext = true;
  EXPECT_THROW(combo.SetItemIndex(1), Exception);
  combo.SetText("Gamma");
  EXPECT_EQ(combo.ItemIndex(), 2) << "a text written from code selects its item";
}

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

// ---------------------------------------------------------------------------
// A popup menu destroyed while its menu shows is not touched afterwards.

TEST(PopupMenu, DestroyedWhileItShowsIsNotTouchedAfterwards) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 100, 40);
  auto *menu = new TPopupMenu(form);
  auto *item = new TMenuItem(form);
  item->SetCaption("Item");
  menu->Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TObject *) { ++clicks; };
  panel->SetPopupMenu(menu);
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  bool chosen = false;
  // From inside the menu's own loop: the menu (and its items) die, then the
  // user picks the entry that stood for the item.
  QTimer::singleShot(50, [&] {
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!popup) return;
    delete menu;
    popup->setActiveAction(popup->actions().value(0));
    QTest::keyClick(popup, Qt::Key_Return);
    chosen = true;
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), panel->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(panel, &event);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(panel->PopupMenu(), nullptr);
  delete form;
}

TEST(PopupMenu, TheControlItWasOpenedOnIsForgottenWhenItDies) {
  TApplication app;
  auto *form = CreateForm<TForm>(nullptr);
  auto *panel = new TPanel(form);
  panel->SetParent(form);
  auto *menu = new TPopupMenu(form);
  menu->SetPopupComponent(panel);
  delete panel;
  EXPECT_EQ(menu->PopupComponent(), nullptr);
  delete form;
}

} // namespace
