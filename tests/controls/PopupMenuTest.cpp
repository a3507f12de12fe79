// The popup menu opened by a right click over the controls it is set on.
#include "PopupMenu.h"
#include "Application.h"
#include "Form.h"
#include "Image.h"
#include "Panel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lp;

namespace {

TEST(PopupMenu, OpensOnARightClickOverItsControls) {
  TForm form(nullptr);
  TPopupMenu *menu = new TPopupMenu(&form);
  TMenuItem *item = new TMenuItem(&form);
  item->SetCaption("&About...");
  menu->Items()->Add(item);
  int chosen = 0;
  item->OnClick = [&](TObject *) { ++chosen; };
  TPanel *panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 100, 40);
  TImage *image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(0, 50, 60, 40);
  form.Show();
  for (TControl *control : std::initializer_list<TControl *>{panel, image}) {
    control->SetPopupMenu(menu);
    QString shown;
    // The menu runs its own loop: pick the first entry from inside it.
    QTimer::singleShot(50, [&] {
      if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        shown = popup->actions().value(0) ? popup->actions()[0]->text() : "";
        popup->setActiveAction(popup->actions()[0]);
        QTest::keyClick(popup, Qt::Key_Return);
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            control->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(control, &event);
    EXPECT_EQ(shown, "&About...");
    EXPECT_EQ(menu->PopupComponent(), control);
  }
  EXPECT_EQ(chosen, 2);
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
