// Answers every message box that comes up while it lives, as a user would,
// and records what each showed. Unless told otherwise a box gets OK, else its
// first button; a test that needs another answer queues it with Answer.
// Lives on the GUI thread (create it there, and call Answer and set OnShow
// there); read Boxes() from any thread.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon;
  QMessageBox::StandardButtons Buttons;
  Qt::TextFormat Format; // Qt::PlainText: the text is shown literally
};

class TBoxCloser : public QObject {
public:
  // An answer that presses no button: the box is closed as by its window's
  // close box (what the box returns then is the code under test's business).
  static constexpr QMessageBox::StandardButton Dismiss = QMessageBox::NoButton;

  TBoxCloser() {
    connect(&FTimer, &QTimer::timeout, this, [this] { CloseActiveBox(); });
    FTimer.start(5);
  }

  // Queues answers for the next boxes, one each in order: a button to press
  // (the box must have it, else the test fails when the box comes) or
  // Dismiss. Boxes after the queue runs out get the usual OK/first button.
  void Answer(std::initializer_list<QMessageBox::StandardButton> Buttons) {
    FAnswers.insert(FAnswers.end(), Buttons.begin(), Buttons.end());
  }
  void Answer(QMessageBox::StandardButton Button) { FAnswers.push_back(Button); }

  // Runs once for each box as it shows, before it is answered; the box is
  // open and modal while it runs.
  std::function<void(QMessageBox *)> OnShow;
  // How long each box stays open before it is answered; the event loop of
  // the box runs meanwhile (paints, timers).
  int HoldMs = 0;

  std::vector<TShownBox> Boxes() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FBoxes;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    FBoxes.clear();
  }

private:
  void CloseActiveBox() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (box != FHeld) {
      FHeld = box;
      FHeldFor.start();
      {
        std::lock_guard<std::mutex> lock(FMutex);
        FBoxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          box->textFormat()});
      }
      if (OnShow) OnShow(box);
      if (FHeld != box || !box->isVisible()) return; // OnShow closed it
    }
    if (FHeldFor.elapsed() < HoldMs) return;
    FHeld = nullptr;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    bool queued = !FAnswers.empty();
    if (queued) {
      answer = FAnswers.front();
      FAnswers.pop_front();
    }
    if (queued && answer == Dismiss) {
      box->done(-1);
      return;
    }
    QAbstractButton *button = box->button(answer);
    if (!button && queued) {
      // The test asked for a button the box lacks: fail, and close the box
      // so that the test ends instead of waiting on it.
      ADD_FAILURE() << "the box \"" << box->text().toStdString() << "\" has no button 0x"
                    << std::hex << static_cast<unsigned>(answer);
      box->done(-1);
      return;
    }
    (button ? button : box->buttons().first())->click();
  }

  QTimer FTimer;
  std::mutex FMutex;
  std::vector<TShownBox> FBoxes;
  std::deque<QMessageBox::StandardButton> FAnswers;
  QPointer<QMessageBox> FHeld;
  QElapsedTimer FHeldFor;
};
