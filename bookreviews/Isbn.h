// ISBN checks: check digits of ISBN-10 and ISBN-13, and the form in which two
// ISBNs are compared. Nothing here refuses a value: the record takes any text
// up to its size; these only say what looks wrong.
#pragma once

#include <QByteArray>
#include <QString>

// What the check digit of an ISBN says.
enum TIsbnCheck {
  icValid,         // ten or thirteen characters of an ISBN whose check digit fits
  icBadCheckDigit, // the form of an ISBN-10 or ISBN-13 whose last digit does not fit
  icNotIsbn        // neither form (other lengths, letters): nothing to check
};

// Isbn without its hyphens and spaces (the ways people group an ISBN), with a
// final "x" written as "X".
QString IsbnDigits(const QString &Isbn);

// The check of Isbn once hyphens and spaces are taken out: nine digits and a
// digit or X for an ISBN-10 (weights 10 down to 1, sum divisible by 11), or
// thirteen digits for an ISBN-13 (weights 1 and 3, sum divisible by 10).
TIsbnCheck IsbnCheck(const QString &Isbn);

// The form in which two ISBNs are the same book: IsbnDigits, with a valid
// ISBN-10 written as the ISBN-13 it stands for ("978" before it, its check
// digit recomputed), so "0-306-40615-2" and "978-0-306-40615-7" meet. Empty
// for an empty ISBN.
QByteArray IsbnKey(const QString &Isbn);
