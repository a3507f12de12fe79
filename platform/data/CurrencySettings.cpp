#include "CurrencySettings.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace lp {

namespace {

// The sixteen negative layouts, '$' standing for the currency string and '1' for
// the amount; index = NegCurrFormat.
constexpr std::array<const char *, 16> kNegativeLayouts = {
    "($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

String Layout(const char *pattern, const String &currency, const String &amount) {
  String out;
  for (const char *p = pattern; *p; ++p) {
    if (*p == '$')
      out += currency;
    else if (*p == '1')
      out += amount;
    else
      out += QLatin1Char(*p);
  }
  return out;
}

// Finds which layout the locale uses for negative amounts by formatting -1 with
// a marker symbol and no decimals and matching the result against the table.
int LocaleNegCurrFormat(const QLocale &locale) {
  String sample = locale.toCurrencyString(-1.0, QStringLiteral("X"), 0);
  sample.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
  sample.replace(locale.negativeSign(), QStringLiteral("-"));
  for (std::size_t i = 0; i < kNegativeLayouts.size(); ++i)
    if (Layout(kNegativeLayouts[i], QStringLiteral("X"), QStringLiteral("1")) == sample)
      return static_cast<int>(i);
  return 1;
}

TCurrencySettings FromLocale() {
  QLocale locale = QLocale::system();
  TCurrencySettings s;
  s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
  String positive = locale.toCurrencyString(1.0, QStringLiteral("X"), 0);
  positive.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
  const std::array<const char *, 4> positiveLayouts = {"$1", "1$", "$ 1", "1 $"};
  for (std::size_t i = 0; i < positiveLayouts.size(); ++i)
    if (Layout(positiveLayouts[i], QStringLiteral("X"), QStringLiteral("1")) == positive)
      s.CurrencyFormat = static_cast<int>(i);
  s.NegCurrFormat = LocaleNegCurrFormat(locale);
  String decimal = locale.decimalPoint();
  String group = locale.groupSeparator();
  s.DecimalSeparator = decimal.size() == 1 ? decimal[0] : QLatin1Char('.');
  s.ThousandSeparator = group.size() == 1 ? group[0] : QLatin1Char(',');
  return s;
}

bool HasNonZeroDigit(const String &text) {
  for (QChar c : text)
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return true;
  return false;
}

} // namespace

TCurrencySettings &CurrencySettings() {
  static TCurrencySettings settings = FromLocale();
  return settings;
}

String FormatFixed(double Value, int Decimals, QChar DecimalSeparator) {
  String text = String::number(Value, 'f', std::max(0, Decimals));
  if (text.startsWith(QLatin1Char('-')) && !HasNonZeroDigit(text))
    text.remove(0, 1); // an amount that rounds to zero has no sign
  text.replace(QLatin1Char('.'), DecimalSeparator);
  return text;
}

String FormatCurrency(double Value, const TCurrencySettings &Settings) {
  String digits = FormatFixed(std::fabs(Value), Settings.CurrencyDecimals, QLatin1Char('.'));
  int point = digits.indexOf(QLatin1Char('.'));
  String whole = point < 0 ? digits : digits.left(point);
  String fraction = point < 0 ? String() : digits.mid(point + 1);
  String grouped;
  for (int i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0 && !Settings.ThousandSeparator.isNull())
      grouped += Settings.ThousandSeparator;
    grouped += whole[i];
  }
  String amount = fraction.isEmpty() ? grouped : grouped + Settings.DecimalSeparator + fraction;
  bool negative = Value < 0 && HasNonZeroDigit(digits);
  if (negative) {
    int layout = Settings.NegCurrFormat;
    if (layout < 0 || layout >= static_cast<int>(kNegativeLayouts.size())) layout = 1;
    return Layout(kNegativeLayouts[static_cast<std::size_t>(layout)], Settings.CurrencyString,
                  amount);
  }
  switch (Settings.CurrencyFormat) {
  case 1:
    return amount + Settings.CurrencyString;
  case 2:
    return Settings.CurrencyString + QLatin1Char(' ') + amount;
  case 3:
    return amount + QLatin1Char(' ') + Settings.CurrencyString;
  default:
    return Settings.CurrencyString + amount;
  }
}

} // namespace lp
