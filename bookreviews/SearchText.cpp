#include "SearchText.h"

QByteArray FoldForSearch(const QString &Text) {
  // Most titles and names are plain ASCII: fold those without the Unicode
  // tables, which is what makes indexing a million reviews quick.
  bool ascii = true;
  for (QChar c : Text)
    if (c.unicode() >= 0x80) {
      ascii = false;
      break;
    }
  QByteArray folded;
  if (ascii) {
    folded.reserve(Text.size());
    for (QChar c : Text) {
      const char16_t u = c.unicode();
      if (u < 0x20 || u == 0x7f) continue;
      folded += char(u >= u'A' && u <= u'Z' ? u - u'A' + u'a' : u);
    }
    return folded;
  }
  const QString decomposed = Text.normalized(QString::NormalizationForm_KD);
  QString kept;
  kept.reserve(decomposed.size());
  for (QChar c : decomposed) {
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing || category == QChar::Other_Control)
      continue;
    kept += c;
  }
  // Qt folds letter by letter; the sharp s is the one letter in common use
  // whose fold is two ("Straße" meets "STRASSE").
  return kept.toCaseFolded().replace(QChar(0x00DF), QStringLiteral("ss")).toUtf8();
}
