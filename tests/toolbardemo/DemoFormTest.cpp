// The demo program's forms: the main window as it starts, its glyphs, and
// the show/hide dialog driven through its check boxes while it runs modally.
#include "Application.h"
#include "Button.h"
#include "CheckBox.h"
#include "ContrastSupport.h"
#include "FloatTest.h"
#include "FocusRing.h"
#include "ImageList.h"
#include "Panel.h"
#include "ScrollBox.h"
#include "SpeedButton.h"
#include "TFloatPanel.h"
#include "ViewToolbars.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The demo's main window built as the program builds it, shown.
struct TDemo {
  TApplication App;
  TForm2 *Form;
  TDemo() {
    App.CreateForm(Form2);
    Form = Form2;
    Form->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form));
  }
  ~TDemo() { Form2 = nullptr; }
};

TControl *Dock(TForm *Form, const char *Name) {
  return dynamic_cast<TControl *>(Form->FindComponent(QString::fromLatin1(Name)));
}

// Runs Step inside the modal loop of the dialog that ShowToolbarsDialog
// opens, then closes the dialog with its "&Close" button as a user would.
void WithDialog(const std::function<void(TViewToolbarsDlg *)> &Step) {
  QTimer::singleShot(0, [Step] {
    TViewToolbarsDlg *dialog = ViewToolbarsDlg;
    Step(dialog);
    QTest::mouseClick(dialog->cmdClose->findChild<QWidget *>(), Qt::LeftButton);
  });
  ShowToolbarsDialog();
}

TCheckBox *Box(TViewToolbarsDlg *Dialog, const QString &Name) {
  return dynamic_cast<TCheckBox *>(Dialog->sbxCheckBoxes->FindComponent(Name));
}

void Click(TCheckBox *Box) {
  QTest::mouseClick(Box->findChild<QCheckBox *>(), Qt::LeftButton, {}, QPoint(6, 10));
}

// Whether every pixel of image Index of List, drawn on its white
// background, is white.
bool Blank(TImageList *List, int Index) {
  TBitmap bitmap;
  List->GetBitmap(Index, &bitmap);
  const QImage image = bitmap.Image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

TEST(DemoForm, StartsWithItsThreeToolbarsDocked) {
  TDemo demo;
  TForm2 *form = demo.Form;
  EXPECT_EQ(form->Caption(), "Demo Form");
  // Designed 432 x 409 at (410, 188) with the classic frame: a 424 x 382
  // client area. A screen too narrow for that place (the test platform's is
  // 800 wide) moves the form in, its right edge on the work area's.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ((TPoint{form->Left(), form->Top()}),
            (TPoint{std::min(410, area.right() + 1 - 432), 188}));
  EXPECT_EQ(form->ClientWidth(), 424);
  EXPECT_EQ(form->ClientHeight(), 382);
  EXPECT_EQ(Application->MainForm(), form);
  ASSERT_NE(ToolbarList(), nullptr);
  EXPECT_EQ(*ToolbarList(),
            (std::vector<TFloatPnl *>{form->FloatPnl1, form->FloatPnl2, form->FloatPnl3}));

  // Each toolbar in the dock panel of its edge: the top band across the
  // client area, the bottom band, the left column between them.
  const int clientW = form->ClientWidth(), clientH = form->ClientHeight();
  const struct {
    TFloatPnl *Toolbar;
    const char *Caption, *Dock;
    TRect DockBounds;
    int Length; // HorzWidth or VertHeight
  } rows[] = {
      {form->FloatPnl1, "Floating Toolbar", "FloatDockTop", Rect(0, 0, clientW, 32), 399},
      {form->FloatPnl2, "Floating Toolbar2", "FloatDockLeft", Rect(0, 32, 32, clientH - 32), 259},
      {form->FloatPnl3, "Font and Size", "FloatDockBottom", Rect(0, clientH - 32, clientW, clientH),
       182},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Caption);
    EXPECT_EQ(row.Toolbar->Caption(), row.Caption);
    EXPECT_EQ(row.Toolbar->SmallImageList(), form->imgSmall);
    EXPECT_EQ(row.Toolbar->FloatPosX(), 0);
    EXPECT_EQ(row.Toolbar->FloatPosY(), 0);
    EXPECT_TRUE(row.Toolbar->VisibleDock());
    TControl *dock = Dock(form, row.Dock);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(row.Toolbar->Parent(), dock);
    EXPECT_EQ(dock->BoundsRect(), row.DockBounds);
    const bool vertical = row.Toolbar->DropPos() == dpLeft;
    EXPECT_EQ(vertical ? row.Toolbar->Height() : row.Toolbar->Width(), row.Length);
  }
  // The radio group of the left toolbar starts with Save pressed.
  auto *save = dynamic_cast<TSpeedButton *>(form->FloatPnl2->FindComponent("C_SAVE"));
  auto *open = dynamic_cast<TSpeedButton *>(form->FloatPnl2->FindComponent("C_OPEN"));
  ASSERT_TRUE(save && open);
  EXPECT_TRUE(save->Down());
  EXPECT_FALSE(open->Down());

  EXPECT_EQ(form->Button3->Caption(), "Show/Hide Toolbars (Demo)");
  EXPECT_EQ(form->Button3->BoundsRect(), Rect(30, 133, 216, 158));
  EXPECT_EQ(form->imgSmall->Count(), 16);
  EXPECT_EQ(QSize(form->imgSmall->Width(), form->imgSmall->Height()), QSize(16, 16));
  EXPECT_EQ(form->imgNew->Count(), 13);
  EXPECT_EQ(QSize(form->imgNew->Width(), form->imgNew->Height()), QSize(16, 15));
  for (TImageList *list : {form->imgSmall, form->imgNew}) {
    EXPECT_EQ(list->BkColor(), clWhite);
    EXPECT_EQ(list->BlendColor(), clWhite);
  }
}

// Whatever theme the platform names before the start: none (the offscreen
// platform), only the base theme (a bare X server with a minimal window
// manager), or a full theme of its own. As on a desktop, the system's icon
// folders are searched already and the start-up has looked up the program's
// own icon before the form fills its lists: with only the base theme named,
// that first lookup fixed the theme's fallback, and the glyphs stayed blank.
TEST(DemoForm, TheTenCommandGlyphsComeFromTheIconTheme) {
  const QStringList paths = QIcon::themeSearchPaths();
  const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
  QStringList desktopPaths = paths;
  for (const QString &dir :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                 QStandardPaths::LocateDirectory))
    if (!desktopPaths.contains(dir)) desktopPaths.append(dir);
  const struct {
    const char *Name;
    const char *Theme;
  } cases[] = {
      {"no theme named", ""},
      {"only the base theme named", "hicolor"},
      {"a full theme named", "Adwaita"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QIcon::setThemeSearchPaths(desktopPaths); // also forgets the themes read so far
    QIcon::setThemeName(QString::fromLatin1(c.Theme));
    QIcon::setFallbackThemeName(QString::fromLatin1(c.Theme));
    // Lookups before the form is built, as the start-up (the window icon) and
    // the platform's style make, with the pixmap read so Qt caches it.
    (void)QIcon::fromTheme(QStringLiteral("org.example.toolbardemo"));
    (void)QIcon::fromTheme(QStringLiteral("edit-copy")).pixmap(16, 16);
    {
      TDemo demo;
      for (int i = 0; i < 10; ++i) EXPECT_FALSE(Blank(demo.Form->imgSmall, i)) << "glyph " << i;
      for (int i = 0; i < 13; ++i) EXPECT_FALSE(Blank(demo.Form->imgNew, i)) << "imgNew " << i;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallback);
  }
}

TEST(DemoForm, StartsWithBlankGlyphsWhereNoIconThemeIsInstalled) {
  const QStringList paths = QIcon::themeSearchPaths();
  const QString theme = QIcon::themeName(), fallback = QIcon::fallbackThemeName();
  const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS"), dataHome = qgetenv("XDG_DATA_HOME");
  QTemporaryDir empty;
  qputenv("XDG_DATA_DIRS", empty.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", empty.path().toLocal8Bit());
  QIcon::setThemeSearchPaths({empty.path()});
  {
    TDemo demo;
    EXPECT_EQ(demo.Form->imgSmall->Count(), 16);
    EXPECT_EQ(demo.Form->imgNew->Count(), 13);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(Blank(demo.Form->imgSmall, i)) << "glyph " << i;
    EXPECT_EQ(demo.Form->FloatPnl1->Parent(), Dock(demo.Form, "FloatDockTop"));
  }
  qputenv("XDG_DATA_DIRS", dataDirs);
  qputenv("XDG_DATA_HOME", dataHome);
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(theme);
  QIcon::setFallbackThemeName(fallback);
}

TEST(ShowHideDialog, StoredSettings) {
  TApplication app;
  std::unique_ptr<TViewToolbarsDlg> dialog(CreateForm<TViewToolbarsDlg>(nullptr));
  EXPECT_EQ(dialog->Caption(), "Show/Hide Toolbars");
  EXPECT_EQ(dialog->BorderStyle(), bsDialog);
  EXPECT_EQ(dialog->Position(), poScreenCenter);
  EXPECT_EQ(dialog->ClientWidth(), 323);
  EXPECT_EQ(dialog->ClientHeight(), 221);
  EXPECT_EQ(dialog->sbxCheckBoxes->BoundsRect(), Rect(2, 3, 237, 217));
  EXPECT_EQ(dialog->sbxCheckBoxes->Color(), clNone);
  EXPECT_FALSE(dialog->sbxCheckBoxes->ParentColor());
  EXPECT_EQ(dialog->sbxCheckBoxes->ControlCount(), 0);
  EXPECT_EQ(dialog->cmdClose->Caption(), "&Close");
  EXPECT_EQ(dialog->cmdClose->BoundsRect(), Rect(242, 4, 319, 29));
  EXPECT_EQ(dialog->cmdClose->ModalResult(), mrOk);
}

TEST(ShowHideDialog, ListsTheToolbarsAndSwitchesThemAtOnce) {
  TDemo demo;
  TForm2 *form = demo.Form;
  TControl *leftDock = Dock(form, "FloatDockLeft");
  // The third toolbar floats, at the demo's (FloatPosX, FloatPosY).
  form->FloatPnl3->SetDropPos(dpFloat);
  form->FloatPnl3->BuildControls();
  form->FloatPnl3->DockToolbar(0, 0);
  TForm *window = form->FloatPnl3->FloatWindow();
  ASSERT_TRUE(window->Visible());

  QPointer<TViewToolbarsDlg> first;
  WithDialog([&](TViewToolbarsDlg *dialog) {
    first = dialog;
    EXPECT_TRUE(dialog->Visible());
    const struct {
      const char *Name, *Caption;
      int Top;
    } rows[] = {{"ckb0", "Floating Toolbar", 2},
                {"ckb1", "Floating Toolbar2", 23},
                {"ckb2", "Font and Size", 44}};
    EXPECT_EQ(dialog->sbxCheckBoxes->ControlCount(), 3);
    for (const auto &row : rows) {
      SCOPED_TRACE(row.Name);
      TCheckBox *box = Box(dialog, row.Name);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->Owner(), dialog->sbxCheckBoxes);
      EXPECT_EQ(box->Parent(), dialog->sbxCheckBoxes);
      EXPECT_EQ(box->Caption(), row.Caption);
      EXPECT_EQ(box->BoundsRect(), Rect(4, row.Top, 227, row.Top + 21));
      EXPECT_TRUE(box->Checked());
    }

    Click(Box(dialog, "ckb1"));
    EXPECT_FALSE(form->FloatPnl2->VisibleDock());
    EXPECT_FALSE(leftDock->Visible()) << "the left band goes with its only toolbar";
    EXPECT_TRUE(form->FloatPnl1->Visible());
    EXPECT_TRUE(form->FloatPnl3->Visible());
    Click(Box(dialog, "ckb1"));
    EXPECT_TRUE(form->FloatPnl2->VisibleDock());
    EXPECT_TRUE(leftDock->Visible());

    window->SetBounds(200, 150, window->Width(), window->Height());
    Click(Box(dialog, "ckb2"));
    EXPECT_FALSE(window->Visible()) << "a floating toolbar hides with its window";
    Click(Box(dialog, "ckb2"));
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ((TPoint{window->Left(), window->Top()}), (TPoint{0, 0})) << "back at FloatPos";

    Click(Box(dialog, "ckb0")); // left cleared when the dialog closes
  });
  EXPECT_TRUE(first.isNull()) << "the dialog is freed once it closed";
  EXPECT_FALSE(form->FloatPnl1->VisibleDock()) << "closing undoes nothing";
  EXPECT_TRUE(form->FloatPnl2->VisibleDock());

  WithDialog([&](TViewToolbarsDlg *dialog) {
    EXPECT_EQ(dialog->Owner(), Application) << "each opening makes a fresh dialog";
    EXPECT_FALSE(Box(dialog, "ckb0")->Checked());
    EXPECT_TRUE(Box(dialog, "ckb1")->Checked());
  });
}

// Opening the dialog again and again leaves no dialog, check box or widget
// behind: the one made at start-up stays, referenced as before.
TEST(ShowHideDialog, EachOpeningIsFreedAfterItCloses) {
  TDemo demo;
  TViewToolbarsDlg *startUp = nullptr;
  demo.App.CreateForm(startUp);
  ViewToolbarsDlg = startUp;
  WithDialog([](TViewToolbarsDlg *) {}); // the first opening makes what stays for good
  const int components = Application->ComponentCount();
  const qsizetype widgets = QApplication::allWidgets().size();
  for (int i = 0; i < 5; ++i) {
    WithDialog([&](TViewToolbarsDlg *dialog) {
      EXPECT_NE(dialog, startUp);
      EXPECT_EQ(Application->ComponentCount(), components + 1);
    });
    EXPECT_EQ(ViewToolbarsDlg, startUp);
  }
  EXPECT_EQ(Application->ComponentCount(), components);
  EXPECT_EQ(QApplication::allWidgets().size(), widgets);
  ViewToolbarsDlg = nullptr; // goes with the application
}

// Check box names map back to toolbars by the whole number after "ckb", so
// the 101st toolbar's box switches the 101st toolbar.
TEST(ShowHideDialog, EveryBoxSwitchesItsOwnToolbarAlsoPastTheHundredth) {
  TApplication app;
  std::vector<std::unique_ptr<TFloatPnl>> toolbars;
  for (int i = 0; i < 102; ++i) toolbars.push_back(std::make_unique<TFloatPnl>(nullptr));
  const int picks[] = {0, 10, 11, 100, 101};
  for (int pick : picks) {
    WithDialog([&](TViewToolbarsDlg *dialog) {
      ASSERT_EQ(dialog->sbxCheckBoxes->ControlCount(), 102);
      Click(Box(dialog, QStringLiteral("ckb%1").arg(pick)));
    });
    for (int i = 0; i < 102; ++i)
      EXPECT_EQ(toolbars[static_cast<std::size_t>(i)]->VisibleDock(), i != pick)
          << "box ckb" << pick << ", toolbar " << i;
    toolbars[static_cast<std::size_t>(pick)]->SetVisibleDock(true);
  }
}

TEST(ShowHideDialog, ABoxWithoutItsToolbarIsRefusedAndChangesNothing) {
  TApplication app;
  TFloatPnl first(nullptr), second(nullptr);
  std::unique_ptr<TViewToolbarsDlg> dialog(CreateForm<TViewToolbarsDlg>(nullptr));
  const struct {
    const char *Name, *Message;
  } rows[] = {
      {"ckb2", "List index out of bounds (2)"},
      {"ckbx", "'x' is not a valid integer value"},
      {"ckb", "'' is not a valid integer value"},
  };
  for (const auto &row : rows) {
    TCheckBox box(nullptr);
    box.SetName(row.Name);
    try {
      dialog->CheckBoxClick(&box);
      ADD_FAILURE() << row.Name << " raised nothing";
    } catch (const Exception &e) {
      EXPECT_EQ(e.Message(), row.Message) << row.Name;
    }
    EXPECT_TRUE(first.VisibleDock() && second.VisibleDock()) << row.Name;
  }
}

} // namespace

// ---------------------------------------------------------------------------
// The keyboard

TEST(DemoFormKeys, TabWalksEveryButtonAndBoxOfTheWindowAsARing) {
  TDemo demo;
  QApplication::setActiveWindow(demo.Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(demo.Form));
  const QStringList buttons{"C_NEW",  "C_OPEN", "C_SAVE", "C_PRINT", "C_PREVIEW",
                            "C_SEND", "C_CUT",  "C_COPY", "C_PASTE", "C_HELP"};
  QStringList ring;
  for (const QString &b : buttons) ring << "FloatPnl1." + b;
  ring << "FloatPnl1.C_FONT";
  for (const QString &b : buttons) ring << "FloatPnl2." + b;
  ring << "FloatPnl3.C_FONT"
       << "FloatPnl3.C_SIZE"
       << "Button3";
  ExpectRing(demo.Form->Button3, QStringList{ring.back()} + ring.mid(0, ring.size() - 1));
}

// The focus starts on the first stop of each window's ring: the main
// window's button (the dock panels holding the toolbars come after it), the
// dialog's first box (not its button, made before the boxes were filled in).
TEST(DemoFormKeys, EachWindowOpensWithTheFocusOnItsFirstStop) {
  TDemo demo;
  QApplication::setActiveWindow(demo.Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(demo.Form));
  EXPECT_EQ(FocusedControlName().toStdString(), "Button3");
  QString inDialog;
  QTimer::singleShot(0, [&inDialog] {
    TViewToolbarsDlg *dialog = ViewToolbarsDlg;
    QApplication::setActiveWindow(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    inDialog = FocusedControlName();
    dialog->Close();
  });
  ShowToolbarsDialog();
  EXPECT_EQ(inDialog.toStdString(), "sbxCheckBoxes.ckb0");
}

TEST(DemoFormKeys, TabWalksTheShowHideDialogAndEscapeClosesIt) {
  TDemo demo;
  bool closed = false;
  QTimer::singleShot(0, [&closed] {
    TViewToolbarsDlg *dialog = ViewToolbarsDlg;
    QApplication::setActiveWindow(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    ExpectRing(dialog->cmdClose,
               {"cmdClose", "sbxCheckBoxes.ckb0", "sbxCheckBoxes.ckb1", "sbxCheckBoxes.ckb2"});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The modal loop ends once this step returns.
    closed = dialog->ModalResult() == mrOk;
    if (!closed) dialog->Close();
  });
  ShowToolbarsDialog();
  EXPECT_TRUE(closed);
}

namespace {
// Opens the toolbars' menu by Shift+F10 on the focused control and types
// Keys into it; the chosen move happens in the event loop after.
void ChooseFromToolbarMenu(std::initializer_list<Qt::Key> Keys) {
  QTimer::singleShot(0, [Keys = std::vector<Qt::Key>(Keys)] {
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    for (Qt::Key key : Keys) QTest::keyClick(menu, key);
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
  QCoreApplication::processEvents();
}
} // namespace

TEST(DemoFormKeys, TheToolbarMenuDocksAtEachEdgeFloatsAndHides) {
  TDemo demo;
  TFloatPnl *toolbar = demo.Form->FloatPnl1;
  const struct {
    const char *Name;
    Qt::Key Key;
    TDropPosition Place;
    const char *Dock; // null: floating
  } rows[] = {
      {"left", Qt::Key_L, dpLeft, "FloatDockLeft"},
      {"right", Qt::Key_R, dpRight, "FloatDockRight"},
      {"bottom", Qt::Key_B, dpBottom, "FloatDockBottom"},
      {"float", Qt::Key_F, dpFloat, nullptr},
      {"top", Qt::Key_T, dpTop, "FloatDockTop"},
  };
  QApplication::setActiveWindow(demo.Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(demo.Form));
  toolbar->SelectNext(true);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(toolbar->isAncestorOf(QApplication::focusWidget()));
    ChooseFromToolbarMenu({row.Key});
    EXPECT_EQ(toolbar->DropPos(), row.Place);
    if (row.Dock)
      EXPECT_EQ(toolbar->Parent(), Dock(demo.Form, row.Dock));
    else
      EXPECT_EQ(toolbar->Parent(), toolbar->FloatWindow());
    EXPECT_TRUE(toolbar->isVisible());
    QApplication::setActiveWindow(toolbar->window());
  }
  // The first entry is the first toolbar, checked: choosing it hides it.
  ChooseFromToolbarMenu({Qt::Key_Down, Qt::Key_Return});
  EXPECT_FALSE(toolbar->VisibleDock());
}

TEST(DemoFormKeys, SpaceAndReturnPressTheFocusedSpeedButton) {
  TDemo demo;
  QApplication::setActiveWindow(demo.Form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(demo.Form));
  TFloatPnl *toolbar = demo.Form->FloatPnl1;
  QStringList pressed;
  toolbar->OnButtonClick = [&pressed](TObject *Sender) {
    pressed << dynamic_cast<TComponent *>(Sender)->Name();
  };
  toolbar->SelectNext(true);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(pressed, QStringList({"C_NEW", "C_OPEN"}));
}

// ---------------------------------------------------------------------------
// Contrast: every text of the demo's windows, measured on their pixels, under
// the light, a dark and a high-contrast palette: the main window, the
// show/hide dialog and the caption strip of a floating toolbar.

TEST(DemoFormContrast, EveryTextReadsUnderEveryPalette) {
  for (const auto &palette : ContrastPalettes()) {
    SCOPED_TRACE(palette.Name);
    TScopedPalette scoped(palette.Palette);
    TDemo demo;
    TForm2 *form = demo.Form;
    const QImage main = form->grab().toImage();
    if (std::string(palette.Name) == "light") ExpectLook(main, "toolbardemo/looks/main.png");
    for (const TTextArea &text : WidgetTextAreas(form))
      EXPECT_GE(TextContrast(main, text.Area), 4.5) << "main window: " << text.Name;

    std::vector<TTextArea> dialogTexts;
    QImage dialogImage;
    WithDialog([&](TViewToolbarsDlg *dialog) {
      dialogImage = dialog->grab().toImage();
      dialogTexts = WidgetTextAreas(dialog);
    });
    EXPECT_FALSE(dialogTexts.empty());
    for (const TTextArea &text : dialogTexts)
      EXPECT_GE(TextContrast(dialogImage, text.Area), 4.5) << "dialog: " << text.Name;

    // The caption strip: 4 pixels in from the toolbar's corner, 16 high.
    TFloatPnl *toolbar = form->FloatPnl1;
    toolbar->SetDropPos(dpFloat);
    toolbar->BuildControls();
    toolbar->DockToolbar(0, 0);
    const QImage floating = toolbar->grab().toImage();
    EXPECT_GE(TextContrast(floating, QRect(5, 5, 90, 14)), 4.5) << "floating caption";
  }
}
