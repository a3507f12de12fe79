// One BuildControls of the demo's 16-line toolbar (ten speed buttons with
// glyphs, five gaps, the font box with the machine's whole font list) on a
// shown form, against a plain Qt row of the same widgets (ten tool buttons
// with icons and tool tips, an editable combo box filled with the font
// families) rebuilt the same way: the old row deleted, the new one made.
// The two are measured alternately in one process after a warm-up, and the
// medians compared.
//
// Prints one line:
//   "build_ms=... plain_ms=... ratio=... fonts=N runs=N"
#include "Application.h"
#include "FloatTest.h"
#include "Form.h"
#include "ImageList.h"
#include "Screen.h"
#include "StringList.h"
#include "TFloatPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace lp;

namespace {

const QStringList &Items = FloatPnl1Items;

QImage Picture(int I) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter(&image).fillRect(4, 4, 8, 8, QColor::fromHsv(I * 22, 200, 200));
  return image;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const QElapsedTimer &t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The plain row: what the toolbar's build makes, written directly in Qt.
void BuildPlainRow(QWidget *Row, const std::vector<QIcon> &Icons) {
  for (QObject *child : Row->children()) delete child;
  int x = 4;
  for (int i = 0; i < 16; ++i) {
    const QString &line = Items[i];
    if (line.isEmpty()) {
      x += 5;
      continue;
    }
    const QStringList f = line.split(u';');
    if (f[4] == "C_FONT") {
      auto *box = new QComboBox(Row);
      box->setEditable(true);
      box->addItems(QFontDatabase::families());
      box->setEditText(f[5]);
      box->setToolTip(f[1]);
      box->setGeometry(x, 4, 124, 22);
      box->show();
      x += 124;
      continue;
    }
    auto *button = new QToolButton(Row);
    button->setIcon(Icons[static_cast<size_t>(f[0].toInt())]);
    button->setToolTip(f[1]);
    button->setAutoRaise(true);
    button->setGeometry(x, 4, 23, 22);
    button->show();
    x += 23;
  }
}

} // namespace

int main(int argc, char **argv) {
  TApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;

  TForm *form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 432, 409);
  auto *images = new TImageList(form);
  std::vector<QIcon> icons;
  for (int i = 0; i < 16; ++i) {
    images->AddImage(Picture(i));
    icons.emplace_back(QPixmap::fromImage(Picture(i)));
  }
  auto *toolbar = new TFloatPnl(form);
  toolbar->SetParent(form);
  toolbar->SetSmallImageList(images);
  TStringList items(Items);
  toolbar->SetItems(&items);
  form->Show();

  QWidget plain;
  plain.setGeometry(0, 450, 432, 32);
  plain.show();
  QApplication::processEvents();

  std::vector<double> build, row;
  for (int i = 0; i < runs + 10; ++i) {
    QElapsedTimer t;
    t.start();
    toolbar->BuildControls();
    const double b = Ms(t);
    QApplication::processEvents();
    t.restart();
    BuildPlainRow(&plain, icons);
    const double p = Ms(t);
    QApplication::processEvents();
    if (i >= 10) { // after the warm-up
      build.push_back(b);
      row.push_back(p);
    }
  }
  const double b = Median(build), p = Median(row);
  std::printf("build_ms=%.3f plain_ms=%.3f ratio=%.2f fonts=%lld runs=%d\n", b, p, b / p,
              static_cast<long long>(Screen->Fonts().size()), runs);
  delete form;
  return 0;
}
