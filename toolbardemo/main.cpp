// toolbardemo: the floating toolbar's demo program.
#include "Application.h"
#include "FloatTest.h"
#include "ProgramOptions.h"
#include "TFloatPanel.h"
#include "ViewToolbars.h"

#include <QCoreApplication>
#include <QSettings>

namespace {
// Starts with the toolbars where the form places them, whatever was saved.
const QString ResetLayout = QStringLiteral("--reset-layout");

// The user's settings of the program: Qt's settings file in the desktop's
// place for them ($XDG_CONFIG_HOME/example.org/toolbardemo.conf).
QSettings UserSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("example.org"),
                   QStringLiteral("toolbardemo"));
}
} // namespace

using namespace lp;

int main(int argc, char **argv) {
  const TProgramHelp help{
      QStringLiteral("toolbardemo"),
      QStringLiteral("Shows toolbars that dock at any edge of the window or "
                     "float in a window of their own, and a dialog that "
                     "shows or hides each of them."),
      {},
      {},
      QStringLiteral("Where each toolbar is (its edge and order there, or its floating window's "
                     "place) and whether it shows are saved when the program ends and restored "
                     "at the next start, in $XDG_CONFIG_HOME/example.org/toolbardemo.conf.\n"
                     "  --reset-layout   start with every toolbar at its first place")};
  if (const auto status = AnswerStandardOptions(argc, argv, help)) return *status;
  // A drag follows the pointer across the whole screen, draws its outline
  // over every window and opens a floating toolbar where it is let go; a
  // Wayland client gets neither the pointer's screen position nor a say in
  // where its windows go. In a Wayland session the program therefore runs on
  // XWayland unless the user chose a platform.
  PreferX11OnWayland(argc, argv);
  TApplication application(argc, argv);
  SetDesktopIdentity(QStringLiteral("org.example.toolbardemo"));
  QStringList arguments = QCoreApplication::arguments();
  const bool reset = arguments.removeAll(ResetLayout) > 0;
  if (const auto status = RefuseArguments(arguments, help)) return *status;
  Application->Initialize();
  Application->CreateForm(Form2);
  if (!reset) {
    QSettings settings = UserSettings();
    RestoreToolbarLayout(settings);
  }
  // One dialog exists from the start and stays hidden; the button always
  // opens a fresh one.
  Application->CreateForm(ViewToolbarsDlg);
  const int status = Application->Run();
  QSettings settings = UserSettings();
  SaveToolbarLayout(settings);
  return status;
}
