// Closes every message box that comes up while it lives, as a user would
// (with OK, else the box's first button), and records what each showed.
// Lives on the GUI thread (create it there); read Boxes() from any thread.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
  TBoxCloser() {
    connect(&FTimer, &QTimer::timeout, this, [this] { CloseActiveBox(); });
    FTimer.start(5);
  }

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
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FBoxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                        box->textFormat()});
    }
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    (ok ? ok : box->buttons().first())->click();
  }

  QTimer FTimer;
  std::mutex FMutex;
  std::vector<TShownBox> FBoxes;
};
