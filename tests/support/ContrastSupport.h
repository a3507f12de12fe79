// Contrast of a window's texts, measured on its pixels under the light, a dark
// and a high-contrast palette.
#pragma once

#include "Graphics.h"
#include "Label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lp;

// The contrast ratio of two colours as the accessibility guidelines measure
// it (1 to 21), worked out here from its definition so that a test does not
// measure the layer with the layer's own function.
inline double PixelContrast(const QColor &A, const QColor &B) {
  auto luminance = [](const QColor &c) {
    auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double a = luminance(A), b = luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A palette a contrast test runs under.
struct TPaletteCase {
  const char *Name;
  QPalette Palette;
};

// The application's palette with Text on Back for the window, text and
// button roles, as a dark or high-contrast desktop theme sets them.
inline QPalette TextOnPalette(QColor Text, QColor Back) {
  QPalette p = QApplication::palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, Text);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
    p.setColor(role, Back);
  return p;
}

// Light (the platform's own palette, as the test starts), dark and high
// contrast (white on black).
inline std::vector<TPaletteCase> ContrastPalettes() {
  static const QPalette light = QApplication::palette();
  return {{"light", light},
          {"dark", TextOnPalette(QColor(0xee, 0xee, 0xee), QColor(0x2b, 0x2b, 0x2b))},
          {"high contrast", TextOnPalette(Qt::white, Qt::black)}};
}

// Sets the application palette while it lives; the light one comes back.
class TScopedPalette {
public:
  explicit TScopedPalette(const QPalette &Palette) { QApplication::setPalette(Palette); }
  ~TScopedPalette() { QApplication::setPalette(ContrastPalettes().front().Palette); }
  TScopedPalette(const TScopedPalette &) = delete;
  TScopedPalette &operator=(const TScopedPalette &) = delete;
};

// R as Qt's rectangle (right and bottom exclusive, as R has them).
inline QRect AsQRect(const TRect &R) {
  return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// The colour that covers most of Area: what a text inside it stands on.
inline QColor DominantColor(const QImage &Image, const QRect &Area) {
  QHash<QRgb, int> counts;
  QRgb best = 0;
  int bestCount = 0;
  const QRect r = Area & Image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = Image.pixel(x, y) | 0xFF000000u;
      if (int n = ++counts[c]; n > bestCount) {
        bestCount = n;
        best = c;
      }
    }
  return QColor::fromRgb(best);
}

// The best contrast any pixel of Area reaches against Back (by default the
// colour covering most of Area): how well the strokes of a text there read.
inline double TextContrast(const QImage &Image, const QRect &Area, QColor Back = QColor()) {
  if (!Back.isValid()) Back = DominantColor(Image, Area);
  double best = 1;
  const QRect r = Area & Image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      best = std::max(best, PixelContrast(Image.pixelColor(x, y), Back));
  return best;
}

// A text of a window and where it shows, in the window's coordinates.
struct TTextArea {
  std::string Name;
  QRect Area;
};

// The texts that Qt's widgets and the layer's labels show in Window: every
// visible, enabled label with a caption, text box with text, button, radio
// button or check box with a caption (its text part), group box title and
// combo box, each area taken in from the widget's frame. (Greyed text is
// meant to read as unavailable and has no contrast to keep.) Texts drawn by
// a control of its own are added by the caller.
inline std::vector<TTextArea> WidgetTextAreas(QWidget *Window) {
  std::vector<TTextArea> areas;
  auto add = [&](QWidget *w, QRect local, const QString &what) {
    const QString name = w->objectName().isEmpty() ? what : w->objectName() + " " + what;
    areas.push_back({name.toStdString(), QRect(w->mapTo(Window, local.topLeft()), local.size())});
  };
  for (QWidget *w : Window->findChildren<QWidget *>()) {
    if (!w->isVisible() || !w->isEnabled()) continue;
    // By dynamic_cast: the layer's classes carry no meta-object.
    if (auto *label = dynamic_cast<TLabel *>(w)) {
      if (!label->Caption().isEmpty()) add(w, w->rect(), "label " + label->Caption());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      if (!edit->text().isEmpty()) add(w, w->rect().adjusted(3, 3, -3, -3), "edit " + edit->text());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
      if (!memo->toPlainText().isEmpty())
        add(memo->viewport(), memo->viewport()->rect().adjusted(2, 2, -2, -2), "memo");
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      if (button->text().isEmpty()) continue;
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      QStyle::SubElement element = QStyle::SE_PushButtonContents;
      if (button->inherits("QRadioButton"))
        element = QStyle::SE_RadioButtonContents;
      else if (button->inherits("QCheckBox"))
        element = QStyle::SE_CheckBoxContents;
      add(w, button->style()->subElementRect(element, &option, button), "button " + button->text());
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      if (group->title().isEmpty()) continue;
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.subControls = QStyle::SC_GroupBoxLabel;
      add(w,
          group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                         group),
          "title " + group->title());
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
      if (!combo->currentText().isEmpty())
        add(w, w->rect().adjusted(3, 3, -w->height(), -3), "combo " + combo->currentText());
    }
  }
  return areas;
}

// Expects Image to be exactly the picture kept at LP_TEST_SOURCE_DIR/Path
// (a window's look under the light palette, which readable-text choices must
// leave alone), pixels inside Masked aside (a temporary path in a caption).
// With LP_WRITE_LOOKS set in the environment the picture is written instead.
inline void ExpectLook(const QImage &Image, const QString &Path, const QRect &Masked = QRect()) {
  const QString file = QStringLiteral(LP_TEST_SOURCE_DIR "/") + Path;
  auto masked = [&](QImage image) {
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = Masked.top(); y <= Masked.bottom(); ++y)
      for (int x = Masked.left(); x <= Masked.right(); ++x)
        if (image.rect().contains(x, y)) image.setPixel(x, y, 0xFFFF00FFu);
    return image;
  };
  if (qEnvironmentVariableIsSet("LP_WRITE_LOOKS")) {
    EXPECT_TRUE(masked(Image).save(file)) << file.toStdString();
    return;
  }
  const QImage kept(file);
  ASSERT_FALSE(kept.isNull()) << "no picture at " << file.toStdString();
  const QImage now = masked(Image), then = masked(kept);
  ASSERT_EQ(now.size(), then.size()) << file.toStdString();
  int differing = 0;
  QPoint first;
  for (int y = 0; y < now.height(); ++y)
    for (int x = 0; x < now.width(); ++x)
      if (now.pixel(x, y) != then.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
  EXPECT_EQ(differing, 0) << file.toStdString() << " differs first at " << first.x() << ","
                          << first.y();
}
