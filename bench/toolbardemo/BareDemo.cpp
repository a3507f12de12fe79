/*
 * Builds a window of widgets placed by fixed pixel coordinates, with no layouts, and picks a
 * fallback icon theme. Small helpers make the frames, button rows and combo boxes; each widget
 * gets a parent under the window, so deleting the window frees them all and leaves the returned
 * toolbar pointers dangling.
 */
#include "BareDemo.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

namespace {

QFrame *Frame(QWidget *Parent, int X, int Y, int W, int H) {
  auto *frame = new QFrame(Parent);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setGeometry(X, Y, W, H);
  return frame;
}

void Buttons(QWidget *Toolbar, bool Vertical) {
  static const char *const names[10] = {
      "document-new",   "document-open", "document-save", "document-print-preview",
      "document-print", "mail-send",     "edit-cut",      "edit-copy",
      "edit-paste",     "help-browser"};
  // The offset runs along the bar: horizontally the tenth button starts at 4 + 9 * 23 = 211 and
  // ends at 234, clear of the combo box at 259.
  int p = 4;
  for (const char *name : names) {
    auto *button = new QToolButton(Toolbar);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(name)));
    button->setGeometry(Vertical ? 4 : p, Vertical ? p : 4, 23, 22);
    p += Vertical ? 22 : 23;
  }
}

void Combo(QWidget *Parent, int X, int W, const QStringList &Items, const QString &Text) {
  auto *combo = new QComboBox(Parent);
  combo->setEditable(true);
  combo->addItems(Items);
  // Must follow addItems, which selects the first item of an empty box and so sets the text; "100"
  // shows although no item has it.
  combo->setEditText(Text);
  combo->setGeometry(X, 4, W, 22);
}

} // namespace

TBareDemo BuildBareDemo() {
  TBareDemo demo;
  auto *window = new QWidget;
  demo.Window = window;
  window->setWindowTitle("Demo Form");
  window->setGeometry(410, 208, 424, 382);
  // Siblings stack in creation order, so the bands come before the toolbar frames that lie on
  // them.
  Frame(window, 0, 0, 424, 32);
  Frame(window, 0, 32, 32, 318);
  Frame(window, 0, 350, 424, 32);
  QFrame *top = Frame(window, 1, 1, 399, 30);
  QFrame *left = Frame(window, 1, 33, 30, 259);
  QFrame *bottom = Frame(window, 1, 351, 182, 30);
  Buttons(top, false);
  Buttons(left, true);
  const QStringList fonts = QFontDatabase::families();
  Combo(top, 259, 124, fonts, "Arial");
  Combo(bottom, 4, 124, fonts, "Arial");
  Combo(bottom, 128, 47,
        {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48",
         "72"},
        "100");
  (new QPushButton("Show/Hide Toolbars (Demo)", window))->setGeometry(30, 133, 186, 25);
  demo.Toolbars = {top, left, bottom};
  return demo;
}

void UseBareIconTheme() {
  const QString name = QIcon::themeName();
  // hicolor is only the standard's fallback theme, so it counts as none; other names stay.
  if (name.isEmpty() || name == QLatin1String("hicolor")) QIcon::setThemeName("Adwaita");
}
