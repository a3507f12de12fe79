/*
 * Strips an ISBN of its grouping, checks its last digit and builds the key by which two ISBNs are
 * compared. Check and key both start from the stripped text, so hyphens and spaces do not count.
 */
#include "Isbn.h"

namespace {

bool AllDigits(const QString &s, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

int DigitAt(const QString &s, qsizetype i) {
  return s[i].unicode() - u'0';
}

// The check digit of an ISBN-13 whose first twelve digits are in s.
int Isbn13CheckDigit(const QString &s) {
  int sum = 0;
  for (qsizetype i = 0; i < 12; ++i) sum += DigitAt(s, i) * (i % 2 ? 3 : 1);
  // The outer remainder turns 10 into 0. For 978030640615 the sum is 93, so the digit is 10 - 3 =
  // 7.
  return (10 - sum % 10) % 10;
}

} // namespace

QString IsbnDigits(const QString &Isbn) {
  QString digits;
  digits.reserve(Isbn.size());
  for (QChar c : Isbn) {
    if (c == u'-' || c.isSpace()) continue;
    digits += c == u'x' ? QChar(u'X') : c;
  }
  return digits;
}

TIsbnCheck IsbnCheck(const QString &Isbn) {
  const QString s = IsbnDigits(Isbn);
  // The length is tested first, so s[9] exists when it is read.
  if (s.size() == 10 && AllDigits(s, 0, 9) && (s[9] == u'X' || AllDigits(s, 9, 10))) {
    int sum = 0;
    for (qsizetype i = 0; i < 9; ++i) sum += DigitAt(s, i) * int(10 - i);
    sum += s[9] == u'X' ? 10 : DigitAt(s, 9);
    return sum % 11 == 0 ? icValid : icBadCheckDigit;
  }
  if (s.size() == 13 && AllDigits(s, 0, 13))
    return Isbn13CheckDigit(s) == DigitAt(s, 12) ? icValid : icBadCheckDigit;
  return icNotIsbn;
}

QByteArray IsbnKey(const QString &Isbn) {
  QString s = IsbnDigits(Isbn);
  // An ISBN-10 whose check digit does not fit keeps its ten characters as its key.
  if (s.size() == 10 && IsbnCheck(s) == icValid) {
    s = QStringLiteral("978") + s.left(9);
    s += QChar(u'0' + Isbn13CheckDigit(s));
  }
  return s.toUtf8();
}
