// bookreviews: the book review database. The first argument, when it equals
// the editor-mode code of the build, allows editing; any other start browses.
#include "Application.h"
#include "Books.h"
#include "ProgramOptions.h"
#include "TableLocation.h"

#include <QFileInfo>

int main(int argc, char **argv) {
  const TProgramHelp help{
      QStringLiteral("bookreviews"),
      QStringLiteral("Browses a table of book reviews; started with the editor code, also "
                     "inserts and edits them."),
      QStringLiteral("code"),
      QStringLiteral("The editor code: as the first argument it starts editor mode."),
      DescribeTableLocation(
          ReviewTableLocation(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()))};
  if (const auto status = AnswerStandardOptions(argc, argv, help)) return *status;
  TApplication application(argc, argv);
  application.Initialize();
  TBookForm *bookForm = nullptr;
  application.CreateForm(bookForm);
  return application.Run();
}
