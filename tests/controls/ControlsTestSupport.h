// Shared helpers of the control tests: closing the next message box and
// reading pixels of a rendered widget.
#pragma once

#include <QApplication>
#include <QColor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <ostream>

// Failing pixel checks print colours as #rrggbb.
inline void PrintTo(const QColor &c, std::ostream *os) {
  *os << c.name().toStdString();
}

// What the next message box showed. Arm it before the action that opens the
// box; it closes the box with its first button once it appears.
struct BoxCloser {
  QString Title;
  QString Text;
  int Seen = 0;
  void Arm() {
    QTimer::singleShot(10, [this] { Poll(); });
  }

private:
  void Poll() {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      Title = box->windowTitle();
      Text = box->text();
      ++Seen;
      box->buttons().first()->click();
      return;
    }
    QTimer::singleShot(10, [this] { Poll(); });
  }
};

inline QColor PixelOf(QWidget *w, int x, int y) {
  return w->grab().toImage().pixelColor(x, y);
}
