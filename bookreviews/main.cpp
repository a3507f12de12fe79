// bookreviews: the book review database. The first argument, when it equals
// the editor-mode code of the build, allows editing; any other start browses.
// --database LOCATION (anywhere) opens another collection: a table directory
// or a shared database server.
#include "Application.h"
#include "Books.h"
#include "DatabaseOption.h"
#include "ProgramOptions.h"
#include "Screen.h"
#include "SplashFm.h"
#include "TableLocation.h"

#include <QFileInfo>
#include <cstdio>

using namespace lp;

int main(int argc, char **argv) {
  const TProgramHelp help{
      QStringLiteral("bookreviews"),
      QStringLiteral("Browses a table of book reviews; started with the editor code, also "
                     "inserts and edits them."),
      QStringLiteral("code"),
      QStringLiteral("The editor code: as the first argument it starts editor mode."),
      DescribeTableLocation(
          ReviewTableLocation(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())) +
          QStringLiteral("\n\n") + DescribeDatabaseChoice()};
  if (const auto status = AnswerStandardOptions(argc, argv, help)) return *status;
  String error;
  if (!TakeDatabaseOption(argc, argv, error)) {
    std::fprintf(stderr, "bookreviews: %s\n", error.toLocal8Bit().constData());
    return 2;
  }
  // The splash must open centred and above the review window, which Wayland
  // leaves to the compositor: in a Wayland session the program runs on
  // XWayland unless the user chose a platform.
  PreferX11OnWayland(argc, argv);
  TApplication application(argc, argv);
  SetDesktopIdentity(QStringLiteral("org.example.bookreviews"));
  application.Initialize();
  // The splash shows, under the hourglass, while the review window is built
  // and opens its table (Show paints it although no loop runs yet), and
  // closes itself once the review window becomes active.
  Screen->SetCursor(crHourGlass);
  ShowSplashVariant(svSplash);
  TBookForm *bookForm = nullptr;
  application.CreateForm(bookForm);
  return application.Run();
}
