// Prints the page fieldhub answers for the field lines given as arguments
// ("name: value", already as the page shows them), in UTF-8 and without a
// final line break, so that the shell tests compare with the very text the
// unit tests use (tests/fieldhub/ExpectedPage.h). With --response first, the
// header block comes in front, as the bridge answers. Exits 2 on an argument
// that is not UTF-8.
#include "ExpectedPage.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  int first = 1;
  const bool response = argc > 1 && std::strcmp(argv[1], "--response") == 0;
  if (response) ++first;
  std::u16string lines;
  for (int i = first; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    const QString field = QString::fromUtf8(arg);
    if (field.toUtf8() != arg) {
      std::fprintf(stderr, "lp_expected_page: argument %d is not UTF-8\n", i);
      return 2;
    }
    lines.append(field.toStdU16String()).append(kFieldLineEnd);
  }
  const std::u16string page = response ? ExpectedResponse(lines) : ExpectedPage(lines);
  const QByteArray out = QString::fromStdU16String(page).toUtf8();
  return std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout) ==
                 static_cast<size_t>(out.size())
             ? 0
             : 1;
}
