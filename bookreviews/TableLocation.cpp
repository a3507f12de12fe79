#include "TableLocation.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <unistd.h>

namespace {

// The directories a system-wide install puts programs in, which hold no
// user's data (Directory ends in '/').
bool IsSystemDirectory(const String &Directory) {
  for (const char *prefix : {"/usr/", "/bin/", "/sbin/", "/opt/"})
    if (Directory.startsWith(QLatin1String(prefix))) return true;
  return false;
}

// A word of a shell command, quoted when it holds more than plain path
// characters, so a command the user copies does what it says.
String ShellWord(const String &Word) {
  const bool plain = !Word.isEmpty() && std::all_of(Word.begin(), Word.end(), [](QChar c) {
    return c.isLetterOrNumber() || String(QStringLiteral("/._-+,:@%")).contains(c);
  });
  if (plain) return Word;
  return u'\'' + String(Word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

TTableLocation ReviewTableLocation(const String &ProgramFile) {
  const String programDir = ProgramFile.left(ProgramFile.lastIndexOf(u'/') + 1);
  // Writing needs the directory too, not only the file: SQLite keeps its
  // journal beside the table.
  if (!IsSystemDirectory(programDir) &&
      ::access(QFile::encodeName(programDir).constData(), W_OK | X_OK) == 0)
    return {programDir, true};
  // The directory Qt calls AppDataLocation for a program named bookreviews
  // with no organisation, named here so it does not hang on the name the
  // application object happens to have (a test binary's, or none yet).
  return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QStringLiteral("/bookreviews/"),
          false};
}

String DescribeTableLocation(const TTableLocation &Location) {
  const String table = Location.Directory + QStringLiteral("tomeview.db");
  if (Location.BesideProgram)
    return QStringLiteral("The reviews are kept in %1, beside the program.").arg(table);
  return QStringLiteral(
             "The reviews are kept in %1, in your data directory, as the program's own "
             "directory is no place for your data (a system directory, or one you may not "
             "write to). To make a table there: mkdir -p %2 && tomeview sample %2 (or "
             "tomeview create %2 for an empty one).")
      .arg(table, ShellWord(Location.Directory));
}

String MissingTableAdvice(const TTableLocation &Location, const String &ToolPath) {
  const String cr(u'\r');
  const String dir = ShellWord(Location.Directory);
  const String make =
      Location.BesideProgram ? String() : QStringLiteral("mkdir -p %1 && ").arg(dir);
  return QStringLiteral("There is no review table yet. bookreviews looks for it at") + cr +
         Location.Directory + QStringLiteral("tomeview.db") + cr + cr +
         QStringLiteral("To make one there with a dozen sample reviews, run") + cr + make +
         ShellWord(ToolPath) + QStringLiteral(" sample ") + dir + cr +
         QStringLiteral("or, for an empty table,") + cr + make + ShellWord(ToolPath) +
         QStringLiteral(" create ") + dir + cr + cr +
         QStringLiteral("Started with the editor code, bookreviews offers to create an empty "
                        "table there itself.");
}
