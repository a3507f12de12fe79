// Which collection bookreviews opens: the table beside the program (or in the
// user's data directory, see TableLocation.h) unless the user names another
// location, a table directory or a database server's connection URI.
#pragma once

#include "System.h"

using namespace lp;

// The environment variable and the settings key that name a location.
inline constexpr const char *kDatabaseVariable = "BOOKREVIEWS_DATABASE";
inline constexpr const char *kDatabaseSetting = "Database";

// Takes "--database LOCATION" or "--database=LOCATION" out of the program's
// arguments (anywhere among them; the rest close up, argc shrinks), remembers
// the location for DatabaseLocation(), and blanks out a password given in it
// in the process's own copy of the arguments, which process listings show.
// Returns false, with a message for standard error in Error, when the option
// is given without a location or more than once.
bool TakeDatabaseOption(int &argc, char **argv, String &Error);

// The location the user chose, by precedence: the command-line option, the
// environment variable BOOKREVIEWS_DATABASE, the key Database in the user's
// settings file ($XDG_CONFIG_HOME/bookreviews/bookreviews.conf, by default
// ~/.config/bookreviews/bookreviews.conf). Empty when none names one: the
// program then uses its own table. A directory gets a trailing '/'.
String DatabaseLocation();

// The settings file DatabaseLocation reads.
String DatabaseSettingsFile();

// A location as captions, hints and messages show it (a password masked).
String ShownLocation(const String &Location);

// One paragraph for --help: how to choose the location.
String DescribeDatabaseChoice();

// Tests only: forgets what TakeDatabaseOption remembered.
void ResetDatabaseOptionForTesting();
