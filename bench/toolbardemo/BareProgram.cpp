// toolbardemo_bare: the baseline of the cold launch. A plain Qt program that
// starts as the demo program does and shows the same widgets: the demo
// window's 31 (BareDemo.h) and, hidden, a dialog like the one the demo makes
// at start-up (a scroll area and a button).
#include "BareDemo.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  UseBareIconTheme();
  TBareDemo demo = BuildBareDemo();
  QDialog dialog;
  dialog.setWindowTitle("Show/Hide Toolbars");
  (new QScrollArea(&dialog))->setGeometry(2, 3, 235, 214);
  (new QPushButton("&Close", &dialog))->setGeometry(242, 4, 77, 25);
  demo.Window->show();
  const int status = QApplication::exec();
  delete demo.Window;
  return status;
}
