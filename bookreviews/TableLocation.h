// Where bookreviews keeps its review table.
#pragma once

#include "System.h"

using namespace lp;

// The directory of tomeview.db for the program whose file is ProgramFile
// (a full path), with its trailing '/'. The program's own directory when it
// is a directory of the user's (a build tree, a private install, an unpacked
// copy: the user may write there and it is not a system directory);
// otherwise, as for a system-wide install, the user's data directory for
// bookreviews ($XDG_DATA_HOME/bookreviews/, by default
// ~/.local/share/bookreviews/). System directories are /usr and everything
// below it, /bin, /sbin and /opt: an installed program is never beside its
// data there, even for root, who may write anywhere. Creates nothing.
struct TTableLocation {
  String Directory;
  bool BesideProgram = true;
};
TTableLocation ReviewTableLocation(const String &ProgramFile);

// One sentence for --help: where the table is and why there.
String DescribeTableLocation(const TTableLocation &Location);

// What to do where no table is yet, for a program whose table tool is
// ToolPath ("tomeview" when it is not beside the program): the table's path,
// and the commands that make one there.
String MissingTableAdvice(const TTableLocation &Location, const String &ToolPath);
