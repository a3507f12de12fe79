#include "TableLocation.h"

#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

TTableLocation ReviewTableLocation(const String &ProgramFile) {
  const String programDir = ProgramFile.left(ProgramFile.lastIndexOf(u'/') + 1);
  // Writing needs the directory too, not only the file: SQLite keeps its
  // journal beside the table.
  if (::access(QFile::encodeName(programDir).constData(), W_OK | X_OK) == 0)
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
             "The reviews are kept in %1, in your data directory, as the "
             "program's directory is not writable. To make a table there: mkdir -p %2 && "
             "tomeview sample %2 (or tomeview create %2 for an empty one).")
      .arg(table, Location.Directory);
}
