// Where bookreviews keeps its review table.
#pragma once

#include "System.h"

using namespace lp;

// The directory of tomeview.db for the program whose file is ProgramFile
// (a full path), with its trailing '/'. The program's own directory when the
// user may write there (a build tree, a private install, an unpacked copy);
// otherwise, as for a system-wide install, the user's data directory for
// bookreviews ($XDG_DATA_HOME/bookreviews/, by default
// ~/.local/share/bookreviews/). Creates nothing: a table that is not there
// is reported when it is opened.
struct TTableLocation {
  String Directory;
  bool BesideProgram = true;
};
TTableLocation ReviewTableLocation(const String &ProgramFile);

// One sentence for --help: where the table is and why there.
String DescribeTableLocation(const TTableLocation &Location);
