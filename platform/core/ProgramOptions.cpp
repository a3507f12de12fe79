/*
 * Deals with the command line around the start of a desktop program. AnswerStandardOptions and
 * PreferX11OnWayland read the raw argv, since both run before the application object exists;
 * RefuseArguments reads the list that Qt has already thinned out. An exit status in the returned
 * optional tells the program to end with it, an empty optional to go on. PreferX11OnWayland hands
 * its choice to Qt through the process environment.
 */
#include "ProgramOptions.h"

#include <QCommandLineParser>
#include <cstdio>

namespace lp {

namespace {

// Flushes at once, so that the text is out before the caller ends the program.
void Print(FILE *stream, const String &text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

} // namespace

String ProgramVersion() {
  return QStringLiteral(LP_VERSION);
}

std::optional<int> AnswerStandardOptions(int argc, char **argv, const TProgramHelp &Help) {
  QStringList args;
  // The program name stays in the list: parse() skips the first entry, so without it a real option
  // would be lost.
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  // Qt's options are single-dash words; read as clusters of letters, the
  // "v" of -reverse or -visual would ask for the version.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(Help.Summary);
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Show this help and exit."));
  const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
  parser.addOption(helpOption);
  parser.addOption(versionOption);
  // Declared for the help text alone; parse() neither demands a positional argument nor limits
  // their number.
  if (!Help.Argument.isEmpty())
    parser.addPositionalArgument(Help.Argument, Help.ArgumentHelp,
                                 QStringLiteral("[%1]").arg(Help.Argument));
  // Unknown options are Qt's or the program's business, not an error here.
  parser.parse(args);

  // Tested before the version, so "-v -h" prints the help.
  if (parser.isSet(helpOption)) {
    // Qt's usage line names the program by the application object's first
    // argument, and there is none yet: the line is written here instead.
    String text = parser.helpText();
    String usage = QStringLiteral("Usage: %1 [options]").arg(Help.Name);
    if (!Help.Argument.isEmpty()) usage += QStringLiteral(" [%1]").arg(Help.Argument);
    // Swaps just the first line, up to the line break; Qt's description and option list below it
    // stay.
    text.replace(0, text.indexOf(QLatin1Char('\n')), usage);
    text += QStringLiteral("\nQt's own options (-platform, -style, -geometry, ...) are "
                           "accepted as well.\n");
    if (!Help.Notes.isEmpty()) text += QLatin1Char('\n') + Help.Notes + QLatin1Char('\n');
    Print(stdout, text);
    return 0;
  }
  if (parser.isSet(versionOption)) {
    Print(stdout, Help.Name + QLatin1Char(' ') + ProgramVersion() + QLatin1Char('\n'));
    return 0;
  }
  return std::nullopt;
}

std::optional<int> RefuseArguments(const QStringList &Arguments, const TProgramHelp &Help) {
  // The first entry is the program's name, so a size of 1 means that nothing remains.
  if (Arguments.size() <= 1) return std::nullopt;
  Print(stderr, QStringLiteral("%1: unexpected argument '%2': the program takes none "
                               "(see %1 --help)\n")
                    .arg(Help.Name, Arguments[1]));
  return 2;
}

bool PreferX11OnWayland(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
    return false;
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == QLatin1String("--")) break;
    // The form with a value is matched up to its '=', so that another option such as
    // -platformtheme does not count as a choice of platform.
    if (arg == QLatin1String("-platform") || arg == QLatin1String("--platform") ||
        arg.startsWith(QLatin1String("-platform=")) || arg.startsWith(QLatin1String("--platform=")))
      return false;
  }
  // Qt reads this variable when the application object is built, so setting it later would change
  // nothing. Child processes inherit it too.
  qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}

} // namespace lp
