// The process-wide currency settings that money fields format with.
//
// They start from the user's locale (QLocale::system()) on first use; a program
// may overwrite any of them at start-up (the review window sets the currency
// string, format and decimals and keeps the locale's separators and negative
// format). Read and written on the user-interface thread only.
#pragma once

#include "HeaderBegin.h"

#include "System.h"

#include <QChar>
#include <utility>

namespace lp {

struct TCurrencySettings {
  // Put before or after the amount according to CurrencyFormat.
  String CurrencyString;
  // Positive amounts: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $" ($ = CurrencyString,
  // 1 = the amount).
  int CurrencyFormat = 0;
  // Negative amounts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
  // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
  // 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int NegCurrFormat = 1;
  // Digits after the decimal separator.
  int CurrencyDecimals = 2;
  QChar ThousandSeparator = QLatin1Char(',');
  QChar DecimalSeparator = QLatin1Char('.');
};

// The settings of the process, initialised from the locale on first call.
TCurrencySettings &CurrencySettings();

// Amount as currency text: "$ 1,234.50" under "$ ", format 0, 2 decimals and
// English separators.
String FormatCurrency(double Value, const TCurrencySettings &Settings);
// Plain amount with Decimals digits after the decimal separator and no thousands
// separators ("1234.50"); a leading '-' for negatives.
String FormatFixed(double Value, int Decimals, QChar DecimalSeparator);

// Reads an amount the way a user types it under Settings: digits with the
// decimal separator before the decimals, optionally grouped by the thousands
// separator -- only between groups of exactly three digits before the decimal
// separator, as FormatCurrency writes them (where that separator is a space of
// any width, a plain or no-break space also groups) --, optionally the currency
// string before or after, and a sign ('-' before or after, or parentheses).
// Returns false, leaving Value alone, for anything else: a separator that does
// not group ("12,50" where ',' groups), a second decimal separator, an
// exponent, letters, an amount too large for a double.
bool ParseAmount(const String &Text, const TCurrencySettings &Settings, double &Value);

// Two forms of the amount 1234.56 that ParseAmount takes under Settings, plain
// and grouped ("1234,56" and "1.234,56"), for messages that say what to type.
std::pair<String, String> AmountForms(const TCurrencySettings &Settings);

} // namespace lp

#include "HeaderEnd.h"
