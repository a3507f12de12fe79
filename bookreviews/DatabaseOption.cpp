/*
 * Settles which table location the user asked for. TakeDatabaseOption strips the option from the
 * arguments and keeps its value in gOption, which DatabaseLocation consults before the environment
 * and the settings file. The option therefore has to be taken before the first DatabaseLocation
 * call, or that call answers from the other two sources.
 */
#include "DatabaseOption.h"

#include "PgEngine.h"

#include <QSettings>
#include <QStandardPaths>
#include <cstring>
#include <optional>

namespace {

std::optional<String> gOption;

// An empty location must stay empty, since it means that nothing was chosen; a slash added to it
// would name the root directory. "/srv/books" becomes "/srv/books/", while a server URI is left as
// it is.
String WithSlash(const String &Location) {
  if (Location.isEmpty() || lp::IsServerLocation(Location.toStdString()) || Location.endsWith(u'/'))
    return Location;
  return Location + u'/';
}

} // namespace

bool TakeDatabaseOption(int &argc, char **argv, String &Error) {
  static const char kOption[] = "--database";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    char *value = nullptr;
    if (std::strcmp(argv[i], kOption) == 0) {
      if (i + 1 >= argc) {
        Error = QStringLiteral("--database needs a location (a directory or a postgresql:// URI)");
        return false;
      }
      value = argv[++i];
    } else if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0 &&
               argv[i][sizeof kOption - 1] == '=') {
      // sizeof counts the terminator, so it is 11 for the 10 characters of the option's name, and
      // adding it steps over the '=' as well.
      value = argv[i] + sizeof kOption;
    } else {
      argv[kept++] = argv[i];
      continue;
    }
    if (gOption) {
      Error = QStringLiteral("--database may be given only once");
      return false;
    }
    if (*value == 0) {
      Error = QStringLiteral("--database needs a location (a directory or a postgresql:// URI)");
      return false;
    }
    // The copy has to come first, because the next call blanks the password inside the argument
    // itself.
    gOption = QString::fromLocal8Bit(value);
    lp::HidePasswordInArgument(value);
  }
  argc = kept;
  argv[argc] = nullptr;
  return true;
}

String DatabaseSettingsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/bookreviews/bookreviews.conf");
}

String DatabaseLocation() {
  if (gOption) return WithSlash(*gOption);
  const QByteArray variable = qgetenv(kDatabaseVariable);
  // A variable that is set but empty counts as unset, and the settings file decides.
  if (!variable.isEmpty()) return WithSlash(QString::fromLocal8Bit(variable));
  QSettings settings(DatabaseSettingsFile(), QSettings::IniFormat);
  return WithSlash(settings.value(QString::fromLatin1(kDatabaseSetting)).toString());
}

String ShownLocation(const String &Location) {
  return QString::fromStdString(lp::MaskedLocation(Location.toStdString()));
}

String DescribeDatabaseChoice() {
  return QStringLiteral(
             "Another collection: --database LOCATION, the environment variable %1, or the "
             "line %2=LOCATION in %3 (in that order of precedence). A LOCATION is a "
             "directory holding tomeview.db, or a shared database server's connection URI, "
             "postgresql://[USER@]HOST[:PORT]/DATABASE[?sslmode=...&service=...]; keep "
             "passwords in ~/.pgpass or a service file, not in the URI.")
      .arg(QString::fromLatin1(kDatabaseVariable), QString::fromLatin1(kDatabaseSetting),
           DatabaseSettingsFile());
}

void ResetDatabaseOptionForTesting() {
  gOption.reset();
}
