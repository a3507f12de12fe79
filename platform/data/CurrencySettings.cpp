/*
 * Turns amounts into currency text and typed text back into amounts, both by the settings passed
 * in. CurrencySettings() holds one shared object, filled from the system locale on first use and
 * open to change by its callers. The table of negative layouts serves twice: FormatCurrency picks
 * a layout by its index, and LocaleNegCurrFormat finds the index by comparing layouts with a
 * sample from the locale.
 */
#include "CurrencySettings.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <vector>

namespace lp {

namespace {

// The sixteen negative layouts, '$' standing for the currency string and '1' for
// the amount; index = NegCurrFormat.
constexpr std::array<const char *, 16> kNegativeLayouts = {
    "($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

// Inserted text is not scanned again, so a '$' or '1' inside currency or amount does no harm. "1
// $-" with "EUR" and "5.00" gives "5.00 EUR-".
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
  // Locales may put a no-break or narrow no-break space beside the symbol, while the table holds
  // plain ones.
  sample.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
  // The locale's minus may be another character than the '-' of the table.
  sample.replace(locale.negativeSign(), QStringLiteral("-"));
  for (std::size_t i = 0; i < kNegativeLayouts.size(); ++i)
    if (Layout(kNegativeLayouts[i], QStringLiteral("X"), QStringLiteral("1")) == sample)
      return static_cast<int>(i);
  // "-$1" when nothing matches, for instance when the locale writes its digits in another script.
  return 1;
}

TCurrencySettings FromLocale() {
  QLocale locale = QLocale::system();
  TCurrencySettings s;
  s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
  String positive = locale.toCurrencyString(1.0, QStringLiteral("X"), 0);
  positive.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
  // The order is that of the CurrencyFormat values in FormatCurrency; without a match the field
  // keeps its initial value.
  const std::array<const char *, 4> positiveLayouts = {"$1", "1$", "$ 1", "1 $"};
  for (std::size_t i = 0; i < positiveLayouts.size(); ++i)
    if (Layout(positiveLayouts[i], QStringLiteral("X"), QStringLiteral("1")) == positive)
      s.CurrencyFormat = static_cast<int>(i);
  s.NegCurrFormat = LocaleNegCurrFormat(locale);
  String decimal = locale.decimalPoint();
  String group = locale.groupSeparator();
  // The field holds a single character, so a longer or empty separator gives way to '.', and
  // likewise below to ','.
  s.DecimalSeparator = decimal.size() == 1 ? decimal[0] : QLatin1Char('.');
  s.ThousandSeparator = group.size() == 1 ? group[0] : QLatin1Char(',');
  return s;
}

// The spaces a user may type for a space-like thousands separator: the plain,
// no-break, narrow no-break and thin spaces look alike on screen.
bool IsSpaceLike(QChar c) {
  return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool IsDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Takes one leading sign off `text` (trimmed after); false when there was none.
bool TakeLeadingSign(String &text, bool &negative) {
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212))) {
    // Flips rather than sets, as parentheses may have made the amount negative already;
    // ParseAmount counts the signs and refuses a second.
    negative = !negative;
  } else if (!text.startsWith(QLatin1Char('+'))) {
    return false;
  }
  text = text.mid(1).trimmed();
  return true;
}

bool HasNonZeroDigit(const String &text) {
  for (QChar c : text)
    if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) return true;
  return false;
}

} // namespace

TCurrencySettings &CurrencySettings() {
  // The locale is read once; later changes to it do not show here.
  static TCurrencySettings settings = FromLocale();
  return settings;
}

String FormatFixed(double Value, int Decimals, QChar DecimalSeparator) {
  // At two decimals -0.001 comes out as "-0.00", and the check below makes it "0.00".
  String text = String::number(Value, 'f', std::max(0, Decimals));
  if (text.startsWith(QLatin1Char('-')) && !HasNonZeroDigit(text))
    text.remove(0, 1); // an amount that rounds to zero has no sign
  text.replace(QLatin1Char('.'), DecimalSeparator);
  return text;
}

String FormatCurrency(double Value, const TCurrencySettings &Settings) {
  // Formatted without sign, which the layout places, and with '.', so that the point is found
  // whatever separator the settings name.
  String digits = FormatFixed(std::fabs(Value), Settings.CurrencyDecimals, QLatin1Char('.'));
  int point = digits.indexOf(QLatin1Char('.'));
  String whole = point < 0 ? digits : digits.left(point);
  String fraction = point < 0 ? String() : digits.mid(point + 1);
  String grouped;
  for (int i = 0; i < whole.size(); ++i) {
    // A separator goes before a digit when the digits from there on number a multiple of 3:
    // "1234567" gets one at i = 1 (six left) and at i = 4 (three left), giving "1,234,567".
    if (i > 0 && (whole.size() - i) % 3 == 0 && !Settings.ThousandSeparator.isNull())
      grouped += Settings.ThousandSeparator;
    grouped += whole[i];
  }
  String amount = fraction.isEmpty() ? grouped : grouped + Settings.DecimalSeparator + fraction;
  // Judged on the rounded digits: -0.001 at two decimals takes the positive layout.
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

// Strips parentheses, signs and symbol from the outside in, checks the separators, then converts;
// Value is written on success alone. With '$', ',' and '.', "($1,234.50)" loses its parentheses
// and turns negative, loses the '$', splits into "1", "234" and the fraction "50", and yields
// -1234.5.
bool ParseAmount(const String &Text, const TCurrencySettings &Settings, double &Value) {
  String text = Text.trimmed();
  bool negative = false;
  int signs = 0;
  if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
    negative = true;
    ++signs;
    text = text.mid(1, text.size() - 2).trimmed();
  }
  signs += TakeLeadingSign(text, negative);
  const String symbol = Settings.CurrencyString.trimmed();
  if (!symbol.isEmpty() && text.startsWith(symbol)) {
    text = text.mid(symbol.size()).trimmed();
    // The sign may stand on either side of a leading symbol: "-$5" and "$-5" both give -5.
    signs += TakeLeadingSign(text, negative);
  } else if (!symbol.isEmpty() && text.endsWith(symbol)) {
    text.chop(symbol.size());
    text = text.trimmed();
  }
  // Comes after the symbol is removed, so the minus of "5-$" is at the end by now.
  if (text.endsWith(QLatin1Char('-'))) {
    negative = !negative;
    ++signs;
    text.chop(1);
    text = text.trimmed();
  }
  // Parentheses count as a sign, so "(-5)" is refused instead of turning positive; so is "+5-".
  if (signs > 1) return false;

  const QChar decimal = Settings.DecimalSeparator, group = Settings.ThousandSeparator;
  // When both separators are the same character it is read as the decimal mark, and grouping is
  // off.
  const bool grouping = !group.isNull() && group != decimal;
  auto isGroup = [&](QChar c) {
    return grouping && (c == group || (IsSpaceLike(group) && IsSpaceLike(c)));
  };
  const qsizetype mark = text.indexOf(decimal);
  if (mark >= 0 && text.indexOf(decimal, mark + 1) >= 0) return false;
  const QStringView whole = mark < 0 ? QStringView(text) : QStringView(text).left(mark);
  const QStringView fraction = mark < 0 ? QStringView() : QStringView(text).mid(mark + 1);
  // A decimal mark needs digits after it: "5." fails, while ".5" passes.
  if (mark >= 0 && !IsDigits(fraction)) return false;

  // The whole part: plain digits, or 1 to 3 digits (no leading zero) and then
  // groups of exactly 3.
  std::vector<QStringView> parts;
  qsizetype start = 0;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (!isGroup(whole[i])) continue;
    parts.push_back(whole.mid(start, i - start));
    start = i + 1;
  }
  // The rest after the last separator, so parts has at least one entry, an empty one for ".5".
  parts.push_back(whole.mid(start));
  String digits;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With separators "1,234" fits, but "12,34", "0,123" and "1,,234" do not; a lone part may have
    // any length, as in "1234".
    const bool fits = parts.size() == 1
                          ? parts[i].isEmpty() || IsDigits(parts[i])
                          : IsDigits(parts[i]) &&
                                (i == 0 ? parts[i].size() <= 3 && parts[i][0] != QLatin1Char('0')
                                        : parts[i].size() == 3);
    if (!fits) return false;
    digits += parts[i];
  }
  // Nothing but marks was typed, such as "$" or "-".
  if (digits.isEmpty() && fraction.isEmpty()) return false;

  String number = (digits.isEmpty() ? String(QLatin1Char('0')) : digits);
  if (!fraction.isEmpty()) number += QLatin1Char('.') + fraction.toString();
  bool ok = false;
  // The number was rebuilt with '.' and no grouping, so it is read by the C locale, not the
  // user's.
  const double amount = QLocale::c().toDouble(number, &ok);
  // Refuses a row of digits too long for a double.
  if (!ok || !std::isfinite(amount)) return false;
  Value = negative ? -amount : amount;
  return true;
}

// Gives one sample amount without and with grouping: "1234.56" and "1,234.56" for ',', '.' and two
// decimals. The two are equal when grouping is off, by the same test as in ParseAmount.
std::pair<String, String> AmountForms(const TCurrencySettings &Settings) {
  // A 5 filled up with sixes: "56" for two decimals, "566" for three. At least one digit is shown,
  // even when CurrencyDecimals is 0.
  const String decimals =
      String(QLatin1Char('5'))
          .leftJustified(std::max(1, Settings.CurrencyDecimals), QLatin1Char('6'));
  const String plain = String("1234") + Settings.DecimalSeparator + decimals;
  const bool grouping = !Settings.ThousandSeparator.isNull() &&
                        Settings.ThousandSeparator != Settings.DecimalSeparator;
  return {plain, grouping ? String("1") + Settings.ThousandSeparator + plain.mid(1) : plain};
}

} // namespace lp
