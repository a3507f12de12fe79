// toolbardemo: the floating toolbar's demo program.
#include "Application.h"
#include "FloatTest.h"
#include "ProgramOptions.h"
#include "ViewToolbars.h"

#include <QCoreApplication>

using namespace lp;

int main(int argc, char **argv) {
  const TProgramHelp help{QStringLiteral("toolbardemo"),
                          QStringLiteral("Shows toolbars that dock at any edge of the window or "
                                         "float in a window of their own, and a dialog that "
                                         "shows or hides each of them."),
                          {},
                          {},
                          {}};
  if (const auto status = AnswerStandardOptions(argc, argv, help)) return *status;
  TApplication application(argc, argv);
  if (const auto status = RefuseArguments(QCoreApplication::arguments(), help)) return *status;
  Application->Initialize();
  Application->CreateForm(Form2);
  // One dialog exists from the start and stays hidden; the button always
  // opens a fresh one.
  Application->CreateForm(ViewToolbarsDlg);
  return Application->Run();
}
