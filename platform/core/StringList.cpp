/*
 * Keeps the lines in FLines and tells OnChange, through Changed(), after the new state is in
 * place. The indexed calls pass CheckIndex before they touch a line. SetText ends in SetLines,
 * whose comparison decides whether there is a change to tell.
 */
#include "StringList.h"

#include "SysUtils.h"

#include <QRegularExpression>

namespace lp {

// Limit is itself allowed: Count() - 1 for an existing line, Count() for an insertion. In an empty
// list the first is -1, so every index throws.
void TStringList::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index > Limit)
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

const String &TStringList::Strings(int Index) const {
  CheckIndex(Index, Count() - 1);
  return FLines[Index];
}

void TStringList::SetStrings(int Index, const String &Value) {
  CheckIndex(Index, Count() - 1);
  if (FLines[Index] == Value) return;
  FLines[Index] = Value;
  Changed();
}

int TStringList::Add(const String &S) {
  FLines.append(S);
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int Index, const String &S) {
  CheckIndex(Index, Count());
  FLines.insert(Index, S);
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index, Count() - 1);
  FLines.removeAt(Index);
  Changed();
}

void TStringList::Clear() {
  if (FLines.isEmpty()) return;
  FLines.clear();
  Changed();
}

int TStringList::IndexOf(const String &S) const {
  for (int i = 0; i < Count(); ++i)
    if (FLines[i].compare(S, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TStringList::SetLines(const QStringList &Value) {
  if (FLines == Value) return;
  FLines = Value;
  Changed();
}

String TStringList::Text() const {
  String text;
  for (const String &line : FLines) {
    text += line;
    text += u'\n';
  }
  return text;
}

void TStringList::SetText(const String &Value) {
  // "\r\n" stands first so that the pair matches as one break; "\r" first would make an extra
  // empty line of it.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  // An empty Value splits into one empty line, which is dropped below, leaving no lines.
  QStringList lines = Value.split(lineBreak);
  // "a\nb\n" is two lines, not three.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  SetLines(lines);
}

} // namespace lp
