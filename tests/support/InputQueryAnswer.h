// Answers the text questions (InputQuery) that come up while it lives, as a
// user would: types the next queued answer and presses OK, or cancels when
// the queue is empty or the answer is a null string. Records each question's
// title and starting text. Lives on the GUI thread.
#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <deque>

class TInputQueryAnswer {
public:
  TInputQueryAnswer() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(10);
  }
  TInputQueryAnswer(const TInputQueryAnswer &) = delete;
  TInputQueryAnswer &operator=(const TInputQueryAnswer &) = delete;

  // Queues the text for the next question.
  void Answer(const QString &Text) { FAnswers.push_back(Text); }

  QStringList Titles;   // each question's window title, in order
  QStringList Starting; // the text each question started with

private:
  void Poll() {
    auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
    if (!dialog || dialog->property("answeredByTest").toBool()) return;
    dialog->setProperty("answeredByTest", true);
    Titles << dialog->windowTitle();
    Starting << dialog->textValue();
    if (FAnswers.empty() || FAnswers.front().isNull()) {
      if (!FAnswers.empty()) FAnswers.pop_front();
      dialog->reject();
      return;
    }
    auto *line = dialog->findChild<QLineEdit *>();
    line->selectAll();
    QTest::keyClicks(line, FAnswers.front());
    FAnswers.pop_front();
    QTest::keyClick(line, Qt::Key_Return);
  }
  QTimer FTimer;
  std::deque<QString> FAnswers;
};
