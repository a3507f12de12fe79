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
  // Letters with a stroke or bar carry it as part of the letter, so no
  // decomposition takes it off; a reader types them as the plain letter
  // ("Sørensen" is found by "sorensen"), as with any other accent.
  static const struct {
    char16_t Stroked, Plain;
  } strokes[] = {{u'ø', u'o'}, {u'Ø', u'o'}, {u'đ', u'd'}, {u'Đ', u'd'}, {u'ł', u'l'},
                 {u'Ł', u'l'}, {u'ħ', u'h'}, {u'Ħ', u'h'}, {u'ŧ', u't'}, {u'Ŧ', u't'}};
  const QString decomposed = Text.normalized(QString::NormalizationForm_KD);
  QString kept;
  kept.reserve(decomposed.size());
  for (QChar c : decomposed) {
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing || category == QChar::Other_Control)
      continue;
    const auto stroke = std::find_if(std::begin(strokes), std::end(strokes),
                                     [c](const auto &s) { return s.Stroked == c.unicode(); });
    kept += stroke == std::end(strokes) ? c : QChar(stroke->Plain);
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
