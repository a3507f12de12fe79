// The open dialog: its filter texts and Qt's file dialog driven as a user
// would.
#include "OpenDialog.h"
#include "Application.h"
#include "FileDialogAnswer.h"
#include "Form.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The text is read as description and pattern pairs split at each bar, with semicolons between
// patterns turned into spaces. A pattern that is empty or absent becomes *, so both "No patterns|"
// and "Description only" match all files, while an empty text gives an empty list.
TEST(OpenDialog, FilterTexts) {
  const struct {
    const char *filter;
    QStringList want;
  } rows[] = {
      {"bitmap files|*.bmp", {"bitmap files (*.bmp)"}},
      {"Pictures|*.bmp;*.png|All|*", {"Pictures (*.bmp *.png)", "All (*)"}},
      {"No patterns|", {"No patterns (*)"}},
      {"Description only", {"Description only (*)"}},
      {"", {}},
  };
  for (const auto &row : rows)
    EXPECT_EQ(TOpenDialog::NameFilters(QString::fromLatin1(row.filter)), row.want) << row.filter;
}

TEST(OpenDialog, ChoosingAFileGivesItsFullPath) {
  TApplication app;
  QTemporaryDir dir;
  // The temporary QFile closes at the end of the statement and leaves an empty cover.bmp on disk
  // for the dialog to choose.
  QFile(dir.filePath("cover.bmp")).open(QIODevice::WriteOnly);
  const struct {
    const char *name;
    const char *typed; // empty: cancel
    bool ok;
    const char *file;
  } rows[] = {
      {"a name without extension gets the default", "cover", true, "cover.bmp"},
      {"a name with its extension stays", "cover.bmp", true, "cover.bmp"},
      {"cancelled", "", false, "before.bmp"},
  };
  for (const auto &row : rows) {
    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Book Cover Bitmap");
    dialog.SetFilter("bitmap files|*.bmp");
    dialog.SetDefaultExt("BMP");
    dialog.SetInitialDir(dir.path());
    // Set beforehand so that the cancelled row can show the old name surviving; no such file is
    // created.
    dialog.SetFileName(dir.filePath("before.bmp"));
    // Has to exist before Execute, which does not return until the dialog has been answered.
    TFileDialogAnswer answer(QString::fromLatin1(row.typed));
    EXPECT_EQ(dialog.Execute(), row.ok) << row.name;
    EXPECT_EQ(answer.Seen, 1) << row.name;
    EXPECT_EQ(answer.Title.toStdString(), "Book Cover Bitmap") << row.name;
    EXPECT_EQ(answer.Filters, QStringList{"bitmap files (*.bmp)"}) << row.name;
    EXPECT_EQ(dialog.FileName().toStdString(),
              QDir(dir.path()).absoluteFilePath(row.file).toStdString())
        << row.name;
  }
}

TEST(OpenDialog, TheFormItOpensOverMayDieWhileItShows) {
  TApplication app;
  QPointer<TForm> form = CreateForm<TForm>(nullptr);
  auto *dialog = new TOpenDialog(form.data()); // dies with the form
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.data()));
  // The dialog is a child of the active form; the form (with the component)
  // is deleted while the dialog runs.
  QWidget *parentSeen = nullptr;
  // Execute blocks, so the deletion has to come from a timer that fires in the dialog's own event
  // loop.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!shown) return;
    // Stopped first, so that no later tick deletes again.
    poll.stop();
    parentSeen = shown->parentWidget();
    delete form.data();
  });
  poll.start(5);
  // The component died with its form, so only the returned value may be used from here on.
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(form.isNull());
  // Compared with null only, since the widget it pointed to may be gone.
  EXPECT_NE(parentSeen, nullptr);
}

} // namespace
