// The splash, about and magazine window: what each variant shows, and that
// every way of ending it (a click on any part, a typed character, another
// window becoming active) closes it once, frees it and leaves the arrow.
#include "SplashFm.h"

#include "Application.h"
#include "BuildSettings.h"
#include "EmbossLabel.h"
#include "Image.h"
#include "Label.h"
#include "Panel.h"
#include "Screen.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Whether a part can be seen: shown, and not below the window's lower edge.
bool Seen(TSplash *Splash, TControl *Part) {
  // Just the top edge counts. The notice at 237 lies below a window 207 high and is not seen, but
  // is seen in one 303 high; at 199 it fits into a height of 260.
  return Part->Showing() && Part->Top() < Splash->ClientHeight();
}

// Runs the loop until the window is gone (bounded; false if it stays).
bool Gone(const QPointer<QWidget> &Window) {
  // QPointer turns null when the window is deleted, so this waits for the freeing and not just for
  // the hiding.
  return QTest::qWaitFor([&] { return Window.isNull(); }, 2000);
}

TEST(Splash, VariantsAsTheirOpenersPrepareThem) {
  TApplication app;
  const struct {
    const char *name;
    TSplashVariant variant;
    int height;
    bool credits, notice, title;
    int noticeTop;
  } rows[] = {
      {"splash: picture and title line only", svSplash, 207, false, false, true, 237},
      {"about: credits above the notice", svAbout, 303, true, true, true, 237},
      {"magazine: the notice where the credits stand", svMagazine, 260, false, true, false, 199},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // The window frees itself on closing, so the test holds a plain pointer and a QPointer but
    // does not delete it.
    TSplash *splash = ShowSplashVariant(row.variant);
    QPointer<QWidget> alive(splash);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_EQ(splash->ClientHeight(), row.height);
    EXPECT_EQ(splash->ClientWidth(), 488);
    EXPECT_EQ(splash->Panel1->Height(), row.height) << "the panel follows the window";
    EXPECT_TRUE(Seen(splash, splash->Image1));
    EXPECT_EQ(splash->Image1->BoundsRect(), Rect(12, 13, 473, 188));
    EXPECT_EQ(Seen(splash, splash->EmbossLabel1), row.credits);
    EXPECT_EQ(Seen(splash, splash->EmbossLabel2), row.notice);
    EXPECT_EQ(splash->EmbossLabel2->Top(), row.noticeTop);
    EXPECT_EQ(Seen(splash, splash->Label1), row.title);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    splash->Close();
    EXPECT_TRUE(Gone(alive));
  }
}

TEST(Splash, TheInventedTextsFitTheirLabels) {
  // This form is not shown or closed, so nothing frees it but the delete at the end.
  TSplash *splash = CreateForm<TSplash>(nullptr);
  for (TEmbossLabel *label : {splash->EmbossLabel1, splash->EmbossLabel2}) {
    TCanvas measure;
    measure.SetFont(*label->Font());
    TRect r = Rect(0, 0, label->Width(), 0);
    // DT_CALCRECT draws nothing: it keeps the label's width, wraps the text at it and sets the
    // height of r to what the lines need.
    DrawText(&measure, label->Caption(), r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_LE(r.Height(), label->Height()) << label->Name().toStdString();
  }
  EXPECT_EQ(splash->EmbossLabel1->Caption(), QString::fromUtf8(CreditsText()));
  EXPECT_EQ(splash->EmbossLabel2->Caption(), QString::fromUtf8(MagazineText()));
  delete splash;
}

TEST(Splash, TheFirstClickKeyOrDeactivationClosesItOnce) {
  TApplication app;
  // Builds an action from a part of the current window; the action ignores its own argument
  // because the part is already bound.
  auto click = [](TControl *part) {
    return [part](TSplash *) {
      QTest::mouseClick(part, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    };
  };
  auto key = [](Qt::Key k) { return [k](TSplash *s) { QTest::keyClick(s, k); }; };
  struct TRow {
    const char *name;
    std::function<void(TSplash *)> act;
    bool closes;
  };
  TForm *other = CreateForm<TForm>(nullptr);
  // A row that closes the window destroys the parts the table refers to, so each pass opens a new
  // window, builds the table again and runs row i. The bound must equal the number of rows: a row
  // beyond it would not run, and a higher bound would read past the array.
  for (int i = 0; i < 12; ++i) {
    TSplash *splash = ShowSplashVariant(svAbout);
    const TRow rows[] = {
        {"click on the picture", click(splash->Image1), true},
        {"click on the title line", click(splash->Label1), true},
        {"click on the credits", click(splash->EmbossLabel1), true},
        {"click on the notice", click(splash->EmbossLabel2), true},
        {"click on the panel's bevel", click(splash->Panel1), true},
        {"Return", key(Qt::Key_Return), true},
        {"Escape", key(Qt::Key_Escape), true},
        {"Space", key(Qt::Key_Space), true},
        {"a letter", key(Qt::Key_A), true},
        {"another window becomes active",
         [other](TSplash *) {
           other->Show();
           QApplication::setActiveWindow(other);
         },
         true},
        {"an arrow key", key(Qt::Key_Left), false},
        {"Shift", key(Qt::Key_Shift), false},
    };
    const TRow &row = rows[i];
    SCOPED_TRACE(row.name);
    int closes = 0;
    // The handler counts and then calls the form's own FormClose, so the window still closes and
    // frees itself as usual.
    splash->OnClose = [&closes, splash](TObject *sender, TCloseAction &action) {
      ++closes;
      splash->FormClose(sender, action);
    };
    QPointer<QWidget> alive(splash);
    // A window that is not active cannot be deactivated, so the row with the other window depends
    // on this wait.
    QApplication::setActiveWindow(splash);
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    // An hourglass beforehand makes the change to the arrow visible, and shows that keys which do
    // not close the window leave the cursor alone.
    Screen->SetCursor(crHourGlass);
    row.act(splash);
    if (row.closes) {
      EXPECT_TRUE(Gone(alive));
      // Closing an active window also deactivates it, which could ask for a second close; the
      // count shows that it did not.
      EXPECT_EQ(closes, 1);
      EXPECT_EQ(Screen->Cursor(), crArrow);
    } else {
      // A close that had merely been queued would happen here, before the window is declared still
      // open.
      QApplication::processEvents();
      EXPECT_FALSE(alive.isNull());
      EXPECT_EQ(closes, 0);
      EXPECT_EQ(Screen->Cursor(), crHourGlass);
      splash->Close();
      EXPECT_TRUE(Gone(alive));
    }
    // The other window must be out of the way before the next splash can become active.
    other->Hide();
  }
  // The cursor belongs to the global Screen and would otherwise carry over into later tests.
  Screen->SetCursor(crDefault);
  delete other;
}

TEST(Splash, ASecondCloseWhileClosingDoesNothing) {
  TApplication app;
  TSplash *splash = ShowSplashVariant(svSplash);
  int closes = 0;
  splash->OnClose = [&closes, splash](TObject *sender, TCloseAction &action) {
    ++closes;
    splash->FormClose(sender, action);
  };
  QPointer<QWidget> alive(splash);
  ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
  // No event loop runs between the two calls, so the window must still exist for the second: the
  // first may start the closing but must leave the freeing for later.
  splash->FormDeactivate(splash->Image1);
  splash->FormDeactivate(splash); // the deactivation that the closing brings
  EXPECT_TRUE(Gone(alive));
  EXPECT_EQ(closes, 1);
  Screen->SetCursor(crDefault);
}

} // namespace
