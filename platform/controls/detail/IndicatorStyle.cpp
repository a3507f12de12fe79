#include "detail/IndicatorStyle.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace lp::detail {

namespace {

// The dpi the layer's pixel-sized fonts are designed for.
constexpr qreal DesignDpi = 96;

class TIndicatorStyle : public QProxyStyle {
public:
  int pixelMetric(PixelMetric Metric, const QStyleOption *Option,
                  const QWidget *Widget) const override {
    const int value = QProxyStyle::pixelMetric(Metric, Option, Widget);
    switch (Metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing: {
      const qreal dpi = FontDpi(Widget);
      if (dpi <= 0 || dpi == DesignDpi) return value;
      return std::max(1, qRound(value * DesignDpi / dpi));
    }
    default:
      return value;
    }
  }

private:
  // The font dpi the style scales its metrics by: the widget's screen's.
  static qreal FontDpi(const QWidget *Widget) {
    if (Widget) return Widget->logicalDpiY();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : DesignDpi;
  }
};

} // namespace

QStyle *IndicatorStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new TIndicatorStyle;
    // Dies with the application, after every widget that used it.
    style->setParent(qApp);
  }
  return style;
}

} // namespace lp::detail
