#include "Screen.h"

#include "Form.h"
#include "SysUtils.h"
#include "detail/FormList.h"

#include <QApplication>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace lp {

using lp::detail::AllForms;

TScreen *Screen = nullptr;

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent *AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() {
  if (FCursor != crDefault) QGuiApplication::restoreOverrideCursor();
}

void TScreen::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  if (Value == crDefault)
    QGuiApplication::restoreOverrideCursor();
  else if (FCursor == crDefault)
    QGuiApplication::setOverrideCursor(QCursor(CursorShape(Value)));
  else
    QGuiApplication::changeOverrideCursor(QCursor(CursorShape(Value)));
  FCursor = Value;
}

QStringList TScreen::Fonts() const {
  // Qt tells a family that several foundries supply apart by a foundry tag
  // ("Nimbus Sans [UKWN]", "Nimbus Sans [URW ]"); a user picks a family, and
  // a font asked for by its plain name is found whichever foundry made it.
  static const QRegularExpression foundryTag(QStringLiteral(R"(\s*\[[^\]]*\]\s*$)"));
  QStringList families;
  for (QString family : QFontDatabase::families()) {
    family.remove(foundryTag);
    if (!family.isEmpty()) families.append(family);
  }
  families.sort(Qt::CaseInsensitive);
  families.removeDuplicates();
  return families;
}

TRect TScreen::MonitorWorkArea(TPoint P) const {
  const QPoint point(P.X, P.Y);
  QScreen *best = QGuiApplication::screenAt(point);
  if (!best) {
    // The nearest monitor: the smallest distance from P to its rectangle.
    long long bestDistance = -1;
    for (QScreen *s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      const long long dx = std::max({g.left() - P.X, 0, P.X - g.right()});
      const long long dy = std::max({g.top() - P.Y, 0, P.Y - g.bottom()});
      const long long distance = dx * dx + dy * dy;
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = s;
      }
    }
  }
  if (!best) return TRect{};
  const QRect a = best->availableGeometry();
  return Rect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
}

int TScreen::Width() const {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

int TScreen::FormCount() const {
  return static_cast<int>(AllForms().size());
}

TCustomForm *TScreen::Forms(int Index) const {
  if (Index < 0 || Index >= FormCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return AllForms()[static_cast<size_t>(Index)];
}

TCustomForm *TScreen::ActiveForm() const {
  return dynamic_cast<TCustomForm *>(QApplication::activeWindow());
}

} // namespace lp
