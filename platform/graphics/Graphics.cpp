#include "Graphics.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace lp {

namespace {
TColor FromRgb(QRgb rgb) {
  return static_cast<TColor>(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

// Classic desktop values, used when no application palette exists (tests
// of pure colour logic, or code running before the application starts).
TColor ClassicSystemColor(int index) {
  static const TColor table[] = {
      0xC8C8C8, 0x000000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
      0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
      0x000000, 0xC0C0C0, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x000000, 0xE1FFFF};
  return index >= 0 && index < static_cast<int>(std::size(table)) ? table[index] : clBlack;
}

// The palette role that stands for each system colour on this desktop.
bool PaletteRole(int index, QPalette::ColorGroup &group, QPalette::ColorRole &role) {
  group = QPalette::Active;
  switch (index) {
  case 1:
    role = QPalette::Dark;
    return true; // desktop background
  case 2:
    role = QPalette::Highlight;
    return true; // active caption
  case 3:
    role = QPalette::Mid;
    return true; // inactive caption
  case 4:
    role = QPalette::Window;
    return true; // menu
  case 5:
    role = QPalette::Base;
    return true; // window
  case 6:
    role = QPalette::Shadow;
    return true; // window frame
  case 7:
    role = QPalette::WindowText;
    return true; // menu text
  case 8:
    role = QPalette::Text;
    return true; // window text
  case 9:
    role = QPalette::HighlightedText;
    return true; // caption text
  case 10:
  case 11:
  case 15:
    role = QPalette::Button;
    return true;
  case 12:
    role = QPalette::Mid;
    return true; // application workspace
  case 13:
    role = QPalette::Highlight;
    return true;
  case 14:
    role = QPalette::HighlightedText;
    return true;
  case 16:
    role = QPalette::Mid;
    return true; // button shadow
  case 17:
    group = QPalette::Disabled;
    role = QPalette::Text;
    return true;
  case 18:
    role = QPalette::ButtonText;
    return true;
  case 19:
    role = QPalette::WindowText;
    return true;
  case 20:
    role = QPalette::Light;
    return true; // button highlight
  case 21:
    role = QPalette::Shadow;
    return true;
  case 22:
    role = QPalette::Midlight;
    return true;
  case 23:
    role = QPalette::ToolTipText;
    return true;
  case 24:
    role = QPalette::ToolTipBase;
    return true;
  case 0:
    role = QPalette::Button;
    return true; // scroll bar
  default:
    return false;
  }
}
} // namespace

TColor ColorToRGB(TColor Color) {
  if (Color == clNone || Color == clDefault) return clBlack;
  if (Color & clSystemColor) {
    const int index = Color & 0xFF;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ||
        !PaletteRole(index, group, role))
      return ClassicSystemColor(index);
    return FromRgb(QGuiApplication::palette().color(group, role).rgb());
  }
  return Color & 0xFFFFFF;
}

QColor ColorToQColor(TColor Color) {
  if (Color == clNone) return QColor(0, 0, 0, 0);
  const TColor rgb = ColorToRGB(Color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor QColorToColor(const QColor &Color) {
  return FromRgb(Color.rgb());
}

namespace {
// Relative luminance of an sRGB colour: each channel made linear, then
// weighted by how bright the eye sees it.
double Luminance(const QColor &Color) {
  auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(Color.redF()) + 0.7152 * linear(Color.greenF()) +
         0.0722 * linear(Color.blueF());
}
} // namespace

double ContrastRatio(const QColor &A, const QColor &B) {
  const double a = Luminance(A), b = Luminance(B);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableTextColor(const QColor &Text, const QColor &Back) {
  constexpr double kReadable = 4.5;
  if (Back.alpha() == 0 || ContrastRatio(Text, Back) >= kReadable) return Text;
  const QColor black(Qt::black), white(Qt::white);
  return ContrastRatio(black, Back) >= ContrastRatio(white, Back) ? black : white;
}

void TGraphicsObject::Changed() {
  Fire(OnChange, this);
}

void TBrush::SetColor(TColor Value) {
  const bool changed = Value != FColor || FStyle == bsClear;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  if (changed) Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  const bool changed = Value != FStyle || (Value == bsClear && FColor != clWhite);
  FStyle = Value;
  if (Value == bsClear) FColor = clWhite;
  if (changed) Changed();
}

void TBrush::Assign(const TBrush &Source) {
  if (FColor == Source.FColor && FStyle == Source.FStyle) return;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  Changed();
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TPen::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}
void TPen::Assign(const TPen &Source) {
  if (FColor == Source.FColor && FWidth == Source.FWidth && FStyle == Source.FStyle &&
      FMode == Source.FMode)
    return;
  FColor = Source.FColor;
  FWidth = Source.FWidth;
  FStyle = Source.FStyle;
  FMode = Source.FMode;
  Changed();
}

TFont::TFont() : FName(QStringLiteral("MS Sans Serif")) {}

void TFont::SetName(const String &Value) {
  if (Value == FName) return;
  FName = Value;
  FHandleValid = false;
  Changed();
}
void TFont::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  FHandleValid = false;
  Changed();
}

// Points and pixel heights convert at the 96 pixels per inch the forms were
// designed at, rounding to the nearest whole number (halves up), so a size
// set in points reads back as the same size.
int TFont::Size() const {
  const int h = FHeight < 0 ? -FHeight : FHeight;
  return (h * 72 + 48) / 96;
}
void TFont::SetSize(int Points) {
  const int pixels = (Points * 96 + 36) / 72;
  SetHeight(-pixels);
}
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}
void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  FHandleValid = false;
  Changed();
}

bool TFont::operator==(const TFont &Other) const {
  return FName == Other.FName && FHeight == Other.FHeight && FColor == Other.FColor &&
         FStyle == Other.FStyle;
}

void TFont::Assign(const TFont &Source) {
  if (*this == Source) return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FColor = Source.FColor;
  FStyle = Source.FStyle;
  FHandleValid = false;
  Changed();
}

namespace {
// The installed face for a stored font name, and the spacing of its letters
// (percent of their advance).
struct TFace {
  QString Family;
  int Spacing = 100;
};

TFace LookUpFace(const QString &lower, const QString &name) {
  if (lower.isEmpty() || lower == u"system")
    return {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
  // The dialog face's scalable successor shares Arial's metrics, so forms laid
  // out for it keep their text inside fixed-size labels; the desktop's own
  // sans-serif (often DejaVu) runs about a tenth wider and gets cut off. At the
  // dialog sizes Arial's metrics still run a little wider than the forms'
  // fixed labels allow ("Technical Contents Quality:" needs 133 pixels for its
  // 130-pixel label), so that face sets its letters at 95% of their advance.
  // Closing up the spacing keeps each glyph's hinted shape; a condensing
  // stretch would draw every glyph unhinted and blur thin strokes.
  static const struct {
    const char16_t *from;
    const char *to;
    int spacing;
  } metricTwins[] = {{u"ms sans serif", "Liberation Sans", 95},
                     {u"ms shell dlg", "Liberation Sans", 95},
                     {u"arial", "Liberation Sans", 100},
                     {u"times new roman", "Liberation Serif", 100},
                     {u"courier new", "Liberation Mono", 100}};
  for (const auto &twin : metricTwins)
    if (lower == QStringView(twin.from) && QFontDatabase::hasFamily(QString::fromLatin1(twin.to)))
      return {QString::fromLatin1(twin.to), twin.spacing};
  return {name};
}

// Asking the font database is slow next to building a control, and every
// control has a font, so each name is looked up once per process.
TFace MapFace(const QString &name) {
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return {name};
  static QHash<QString, TFace> cache;
  const QString lower = name.toLower();
  auto it = cache.constFind(lower);
  if (it == cache.constEnd()) it = cache.insert(lower, LookUpFace(lower, name));
  return *it;
}
} // namespace

const QFont &TFont::Handle() const {
  if (FHandleValid) return FHandle;
  const TFace face = MapFace(FName);
  QFont f(face.Family);
  f.setStyleHint(QFont::SansSerif);
  if (face.Spacing != 100) f.setLetterSpacing(QFont::PercentageSpacing, face.Spacing);
  f.setBold(FStyle & fsBold);
  f.setItalic(FStyle & fsItalic);
  f.setUnderline(FStyle & fsUnderline);
  f.setStrikeOut(FStyle & fsStrikeOut);
  if (FHeight < 0) {
    f.setPixelSize(-FHeight);
  } else if (FHeight > 0) {
    // A positive height is the whole cell: pick the largest character size
    // whose line fits in it.
    int size = FHeight;
    f.setPixelSize(size);
    while (size > 1 && QFontMetrics(f).height() > FHeight) f.setPixelSize(--size);
  } else {
    f.setPixelSize(11);
  }
  FHandle = f;
  FHandleValid = true;
  return FHandle;
}

} // namespace lp
