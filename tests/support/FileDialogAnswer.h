// Answers the next file dialog as a user would and records what it showed.
// Lives on the GUI thread (create it there, before the dialog runs); it polls
// while it lives, and its timer dies with it.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Puts Answer into the dialog's file name box and presses Return, or cancels
// when Answer is empty. (Typing a path key by key is left to the end-to-end
// tests under X: offscreen, the dialog's completion keeps the Return.)
class TFileDialogAnswer {
public:
  explicit TFileDialogAnswer(QString answer) : Answer(std::move(answer)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(10);
  }
  TFileDialogAnswer(const TFileDialogAnswer &) = delete;
  TFileDialogAnswer &operator=(const TFileDialogAnswer &) = delete;

  QString Answer;
  // What the dialog showed, once it has shown (Seen counts the dialogs: 0 or 1).
  QString Title;
  QStringList Filters;
  int Seen = 0;

private:
  void Poll() {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    FTimer.stop();
    ++Seen;
    Title = dialog->windowTitle();
    Filters = dialog->nameFilters();
    if (Answer.isEmpty()) {
      dialog->reject();
      return;
    }
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(Answer);
    QTest::keyClick(name, Qt::Key_Return);
  }
  QTimer FTimer;
};
