// The check box's click rule and the open dialog driven as a user would.
#include "CheckBox.h"
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "OpenDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(CheckBox, OnClickRunsWheneverCheckedChanges) {
  const struct {
    const char *name;
    std::function<void(TCheckBox *)> act;
    bool checked;
    int clicks;
  } rows[] = {
      {"a mouse click ticks",
       [](TCheckBox *b) { QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton); }, true, 1},
      {"Space ticks",
       [](TCheckBox *b) { QTest::keyClick(b->findChild<QWidget *>(), Qt::Key_Space); }, true, 1},
      {"code changing Checked", [](TCheckBox *b) { b->SetChecked(true); }, true, 1},
      {"code setting the same value", [](TCheckBox *b) { b->SetChecked(false); }, false, 0},
      {"two clicks",
       [](TCheckBox *b) {
         QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton);
         QTest::mouseClick(b->findChild<QWidget *>(), Qt::LeftButton);
       },
       false, 2},
  };
  for (const auto &row : rows) {
    TApplication app;
    TForm *form = CreateForm<TForm>(nullptr);
    auto *box = new TCheckBox(form);
    box->SetParent(form);
    box->SetCaption("&Show");
    form->Show();
    int clicks = 0;
    bool seen = false;
    box->OnClick = [&](TObject *sender) {
      EXPECT_EQ(sender, box);
      seen = box->Checked();
      ++clicks;
    };
    row.act(box);
    EXPECT_EQ(box->Checked(), row.checked) << row.name;
    EXPECT_EQ(clicks, row.clicks) << row.name;
    if (clicks) {
      EXPECT_EQ(seen, row.checked) << row.name << ": the handler sees the new value";
    }
    delete form;
  }
}

TEST(CheckBox, AHandlerAttachedAfterCheckedSeesNothing) {
  TApplication app;
  TForm *form = CreateForm<TForm>(nullptr);
  auto *box = new TCheckBox(form);
  box->SetParent(form);
  box->SetChecked(true);
  int clicks = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(box->Checked());
  delete form;
}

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

// Types Name into the next file dialog and presses Return (or Escape for an
// empty name) once the dialog shows.
void AnswerFileDialog(const QString &name, QString *title) {
  QTimer::singleShot(20, [=] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) return AnswerFileDialog(name, title);
    *title = dialog->windowTitle();
    if (name.isEmpty()) {
      dialog->reject();
      return;
    }
    auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
  });
}

TEST(OpenDialog, ChoosingAFileGivesItsFullPath) {
  TApplication app;
  QTemporaryDir dir;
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
    dialog.SetFileName(dir.filePath("before.bmp"));
    QString title;
    AnswerFileDialog(QString::fromLatin1(row.typed), &title);
    EXPECT_EQ(dialog.Execute(), row.ok) << row.name;
    EXPECT_EQ(title.toStdString(), "Book Cover Bitmap") << row.name;
    EXPECT_EQ(dialog.FileName().toStdString(),
              QDir(dir.path()).absoluteFilePath(row.file).toStdString())
        << row.name;
  }
}

} // namespace
