// calendardemo: the colour calendar's demo program.
#include "Application.h"
#include "Form.h"
#include "ProgramOptions.h"
#include "TestCal.h"

#include <QCoreApplication>

using namespace lp;

int main(int argc, char **argv) {
  const TProgramHelp help{QStringLiteral("calendardemo"),
                          QStringLiteral("Shows a month calendar whose days carry their own "
                                         "fill colours and hatch patterns."),
                          {},
                          {},
                          {}};
  // Answered from the raw arguments before the application object exists; a returned status ends
  // the program here.
  if (const auto status = AnswerStandardOptions(argc, argv, help)) return *status;
  // Nothing here needs a screen position: on Wayland it runs natively.
  TApplication application(argc, argv);
  SetDesktopIdentity(QStringLiteral("org.example.calendardemo"));
  // Has to follow the construction above, because Qt's argument list is available only while an
  // application object exists.
  if (const auto status = RefuseArguments(QCoreApplication::arguments(), help)) return *status;
  Application->Initialize();
  // Must precede Run, whose result becomes the exit status.
  Application->CreateForm(Form1);
  return Application->Run();
}
