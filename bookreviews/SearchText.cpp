#include "SearchText.h"

#include <algorithm>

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

void AppendFoldedForSearch(std::string_view Utf8, std::string &Out) {
  const bool ascii = std::all_of(Utf8.begin(), Utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const QByteArray folded =
        FoldForSearch(QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size())));
    Out.append(folded.constData(), static_cast<std::size_t>(folded.size()));
    return;
  }
  for (char c : Utf8) {
    if (c < 0x20 || c == 0x7f) continue;
    Out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
}
