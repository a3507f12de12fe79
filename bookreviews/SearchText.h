// The form in which texts are searched: letter case and accents do not count.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// Text folded for a search, as UTF-8: decomposed (compatibility form, so
// ligatures and full-width letters become plain letters), accents and other
// combining marks taken off ("Émile" and "EMILE" both fold to "emile"), the
// stroke or bar of ø, đ, ł, ħ and ŧ as well ("Sørensen" folds to "sorensen"),
// case-folded, and control characters dropped, so a folded text never holds
// the line feed that separates texts in a search buffer.
QByteArray FoldForSearch(const QString &Text);
// The same for text held as UTF-8; appends the folded text to Out. Plain
// ASCII is folded byte by byte without converting it.
void AppendFoldedForSearch(std::string_view Utf8, std::string &Out);
