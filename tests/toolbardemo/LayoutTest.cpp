// The toolbars' layout kept between runs: saved from one demo window into a
// settings file, restored into a fresh one.
#include "Application.h"
#include "FloatTest.h"
#include "TFloatPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lp;

namespace {

// The demo's main window built as the program builds it, shown at (100, 100).
struct TDemoRun {
  TApplication App;
  TForm2 *Form;
  TDemoRun() {
    App.CreateForm(Form2);
    Form = Form2;
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
    Form->SetBounds(100, 100, 432, 409);
  }
  ~TDemoRun() { Form2 = nullptr; }
  std::vector<TFloatPnl *> Toolbars() const {
    return {Form->FloatPnl1, Form->FloatPnl2, Form->FloatPnl3};
  }
};

// Where a toolbar is: "Dock@Left,Top WxH" or "float@X,Y WxH", "(hidden)"
// appended when it does not show.
std::string Where(TFloatPnl *Toolbar) {
  const bool floating = Toolbar->Parent() == Toolbar->FloatWindow();
  const TControl *box = floating ? static_cast<TControl *>(Toolbar->FloatWindow()) : Toolbar;
  return (floating ? std::string("float") : Toolbar->Parent()->Name().toStdString()) + "@" +
         std::to_string(box->Left()) + "," + std::to_string(box->Top()) + " " +
         std::to_string(box->Width()) + "x" + std::to_string(box->Height()) +
         (Toolbar->VisibleDock() ? "" : " (hidden)");
}

void Move(TFloatPnl *Toolbar, TDropPosition Where) {
  Toolbar->SetDropPos(Where);
  Toolbar->BuildControls();
  Toolbar->DockToolbar(0, 0);
}

QString SettingsFile(const QTemporaryDir &Dir) {
  return Dir.filePath(QStringLiteral("toolbardemo.conf"));
}

// Moved, floated and hidden toolbars, and two sharing the left edge in an
// order other than the start's: a fresh window shows them just so.
TEST(ToolbarLayout, ARestoredLayoutIsTheSavedOne) {
  QTemporaryDir dir;
  std::vector<std::string> before;
  {
    TDemoRun run;
    Move(run.Form->FloatPnl1, dpLeft); // below FloatPnl2 on the left edge
    run.Form->FloatPnl2->SetBounds(1, 300, 30, run.Form->FloatPnl2->Height()); // now second
    run.Form->FloatPnl3->FloatAt(300, 200);
    run.Form->FloatPnl2->SetVisibleDock(false);
    run.Form->FloatPnl2->SetVisibleDock(true);
    run.Form->FloatPnl1->SetVisibleDock(false);
    for (TFloatPnl *toolbar : run.Toolbars()) before.push_back(Where(toolbar));
    ASSERT_EQ(before[2], "float@300,200 182x52");
    QSettings settings(SettingsFile(dir), QSettings::IniFormat);
    SaveToolbarLayout(settings);
  }
  TDemoRun run;
  QSettings settings(SettingsFile(dir), QSettings::IniFormat);
  EXPECT_TRUE(RestoreToolbarLayout(settings));
  std::vector<std::string> after;
  for (TFloatPnl *toolbar : run.Toolbars()) after.push_back(Where(toolbar));
  EXPECT_EQ(after, before);
  run.Form->FloatPnl1->SetVisibleDock(true);
  EXPECT_EQ(run.Form->FloatPnl1->Top(), 1) << "the hidden one comes back first on its edge";
}

// A floating place saved on a bigger screen, now off every screen: the
// window comes back whole inside the work area. Values that make no sense
// leave the toolbar where the form put it.
TEST(ToolbarLayout, ARestoredPlaceOffTheScreensIsBroughtWithinReach) {
  QTemporaryDir dir;
  {
    QSettings settings(SettingsFile(dir), QSettings::IniFormat);
    settings.setValue("Toolbars/FloatPnl1/DropPos", 4);
    settings.setValue("Toolbars/FloatPnl1/Left", 5000);
    settings.setValue("Toolbars/FloatPnl1/Top", 4000);
    settings.setValue("Toolbars/FloatPnl2/DropPos", 9);
    settings.setValue("Toolbars/FloatPnl2/Left", 1);
    settings.setValue("Toolbars/FloatPnl2/Top", 1);
    settings.setValue("Toolbars/FloatPnl3/DropPos", "left");
  }
  TDemoRun run;
  QSettings settings(SettingsFile(dir), QSettings::IniFormat);
  RestoreToolbarLayout(settings);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TForm *window = run.Form->FloatPnl1->FloatWindow();
  ASSERT_TRUE(window->Visible());
  EXPECT_EQ((TPoint{window->Left(), window->Top()}),
            (TPoint{area.right() + 1 - 399, area.bottom() + 1 - 52}));
  EXPECT_EQ(run.Form->FloatPnl2->Parent()->Name(), "FloatDockLeft");
  EXPECT_EQ(run.Form->FloatPnl3->Parent()->Name(), "FloatDockBottom");
}

} // namespace
