// The command line every desktop program shares: -h/--help and -v/--version,
// answered before the program touches a display, and the refusal of
// arguments a program does not take. Qt's own options (-platform, -style,
// ...) belong to the application object and pass through untouched.
#pragma once

#include "HeaderBegin.h"

#include "System.h"

#include <QStringList>
#include <optional>

namespace lp {

// What --help says about one program. Plain values, copied where needed.
struct TProgramHelp {
  String Name;         // as the user types it: "calendardemo"
  String Summary;      // one sentence: what the program is
  String Argument;     // its one positional argument ("code"); empty when it takes none
  String ArgumentHelp; // what that argument does
  String Notes;        // closing paragraph: the files the program uses, ...
};

// The version of this build ("1.0"), the same for every program and library.
String ProgramVersion();

// Answers -h/--help (usage, options, Notes) or -v/--version ("NAME VERSION")
// on standard output when any argument before a "--" asks for one, and
// returns the exit status 0; returns nothing otherwise, and the program goes
// on. Creates no window and needs no display: call it before the application
// object. Options are read as whole words, so a Qt option such as -reverse
// never reads as -v; everything it does not know is left to the program and
// to Qt. argv holds argc strings, as main received them.
std::optional<int> AnswerStandardOptions(int argc, char **argv, const TProgramHelp &Help);

// For a program that takes no arguments: Arguments are the application's
// arguments after Qt took its own (QCoreApplication::arguments(), the program
// first). When any remain, says so on standard error, naming the first and
// pointing to --help, and returns the exit status 2; returns nothing when
// none remain.
std::optional<int> RefuseArguments(const QStringList &Arguments, const TProgramHelp &Help);

// For a desktop program that needs what a Wayland session withholds from its
// clients (placing its windows at screen positions, the pointer's position on
// the screen, windows drawn over other programs' windows): when the session is
// Wayland (WAYLAND_DISPLAY set) and its X server for X11 programs is there
// (DISPLAY set), and the user chose no platform (neither QT_QPA_PLATFORM nor
// -platform/--platform among the arguments), asks Qt for its X11 platform, so
// that the program runs on XWayland. Any explicit choice is left as it is.
// Call it before the application object exists; argv holds argc strings.
// Returns whether it chose.
bool PreferX11OnWayland(int argc, char **argv);

} // namespace lp

#include "HeaderEnd.h"
