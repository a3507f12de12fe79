/*
 * Keeps class registrations as small text files and reads them back. A lookup takes two steps: the
 * progid record gives a class identifier, and the record of that class gives the library path and
 * type library. Registration writes the type library first, then for each class its class record
 * and its progid record; removal takes the progid record before the class record. Nothing is
 * cached in memory, so each call works from the current environment and files.
 */
#include "Registry.h"

#include "TypeLib.h"
#include "detail/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace lp {

using namespace lp::detail;

namespace {

constexpr size_t kRecordLimit = 16 * 1024;

void SetError(std::string *error, std::string text) {
  if (error) *error = std::move(text);
}

bool HasControlCharacter(std::string_view text) {
  // The unsigned type matters: as signed char, the bytes of non-ASCII UTF-8 text would be
  // negative, compare below 0x20 and be refused.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// "key=value" lines; false on a line without '=', a duplicate key or a
// control character (the values become file paths and identifiers).
bool ParseRecord(const std::string &text, std::map<std::string, std::string> *out) {
  size_t pos = 0;
  while (pos < text.size()) {
    // The last line may lack its newline, and blank lines are skipped. A carriage return counts as
    // a control character, so a file with CRLF line ends is refused.
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    // Splitting at the first '=' lets a value contain more of them: "library=/a=b.so" gives
    // "/a=b.so".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || HasControlCharacter(line)) return false;
    if (!out->emplace(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))).second)
      return false;
  }
  return true;
}

// A missing key and an empty value look the same to the caller, which has to check the fields it
// needs.
std::string Get(const std::map<std::string, std::string> &record, const std::string &key) {
  auto it = record.find(key);
  return it == record.end() ? std::string() : it->second;
}

std::string Subdirectory(const std::string &kind) {
  return RegistryDirectory() + "/" + kind;
}

// The strict comparison with PATH_MAX leaves room for the terminating null.
bool ValidLibraryPath(std::string_view path) {
  return !path.empty() && path.front() == '/' && !HasControlCharacter(path) &&
         path.size() < PATH_MAX;
}

} // namespace

// A variable that is set but empty counts as unset. AUTOMATION_REGISTRY is used as it stands,
// while the other two get a subdirectory appended. The directory need not exist yet.
std::string RegistryDirectory() {
  if (const char *dir = std::getenv("AUTOMATION_REGISTRY"); dir && *dir) return dir;
  if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::string(data) + "/automation-registry";
  if (const char *home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/automation-registry";
  return {};
}

// Without '/' or a leading dot a name cannot point outside its directory. "My.Class1" passes;
// ".x", "a..b" and "a." do not. Explicit ASCII ranges keep the answer independent of the locale.
bool IsValidProgId(std::string_view progid) {
  if (progid.empty() || progid.size() > 128) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!alpha(progid.front()) || progid.back() == '.') return false;
  if (progid.find("..") != std::string_view::npos) return false;
  for (char c : progid)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_' && c != '.') return false;
  return true;
}

HRESULT LookupProgId(std::string_view progid, TClassRegistration *out, std::string *error) {
  if (!IsValidProgId(progid)) {
    SetError(error, "invalid programmatic identifier");
    return CO_E_CLASSSTRING;
  }
  if (RegistryDirectory().empty()) {
    SetError(error, "no registry directory (set AUTOMATION_REGISTRY or HOME)");
    return REGDB_E_CLASSNOTREG;
  }
  std::string name(progid), text, why;
  bool missing = false;
  std::string progidFile = Subdirectory("progid") + "/" + name;
  if (!ReadSmallFile(progidFile, kRecordLimit, &text, &missing, &why)) {
    // A file that does not exist means "not registered"; any other read failure is reported as
    // E_FAIL with its own reason.
    SetError(error, missing ? name + " is not registered" : why);
    return missing ? REGDB_E_CLASSNOTREG : E_FAIL;
  }
  std::map<std::string, std::string> record;
  CLSID clsid{};
  if (!ParseRecord(text, &record) || !ParseGuid(Get(record, "clsid"), &clsid)) {
    SetError(error, progidFile + ": malformed record");
    return E_FAIL;
  }
  std::string clsidFile = Subdirectory("clsid") + "/" + FormatGuid(clsid);
  if (!ReadSmallFile(clsidFile, kRecordLimit, &text, &missing, &why)) {
    SetError(error, missing ? name + " names an unregistered class" : why);
    return missing ? REGDB_E_CLASSNOTREG : E_FAIL;
  }
  // ParseRecord adds to the map and refuses a key that is already there, so the first record's
  // entries must go.
  record.clear();
  // Filled locally and moved to *out only after every check, so a failed lookup leaves *out as it
  // was.
  TClassRegistration reg;
  reg.Clsid = clsid;
  // The class record must name the same progid back, compared with case. A progid file that points
  // to a class recorded under another name is refused.
  if (!ParseRecord(text, &record) || Get(record, "progid") != name ||
      !ValidLibraryPath(Get(record, "library")) || !ParseGuid(Get(record, "typelib"), &reg.LibId)) {
    SetError(error, clsidFile + ": malformed record");
    return E_FAIL;
  }
  reg.ProgId = name;
  // Class name and version are not checked; either is empty when its key is absent.
  reg.ClassName = Get(record, "class");
  reg.LibraryPath = Get(record, "library");
  reg.Version = Get(record, "version");
  *out = std::move(reg);
  return S_OK;
}

HRESULT RegisterTypeLib(const TTypeLibDesc &typeLib, const std::string &libraryPath,
                        std::string *error) {
  char resolved[PATH_MAX];
  // realpath needs an existing file and follows symbolic links. Its result is checked again
  // because a newline in a file name would break the line format of the records.
  if (!::realpath(libraryPath.c_str(), resolved) || !ValidLibraryPath(resolved)) {
    SetError(error, "cannot resolve library path " + libraryPath);
    return E_INVALIDARG;
  }
  // Every name is checked before the first write, so one bad name leaves the directory untouched.
  for (const TClassDesc *cls : typeLib.Classes) {
    if (!IsValidProgId(cls->ProgId)) {
      SetError(error, std::string("invalid programmatic identifier ") + cls->ProgId);
      return E_INVALIDARG;
    }
  }
  std::string root = RegistryDirectory(), why;
  if (root.empty()) {
    SetError(error, "no registry directory (set AUTOMATION_REGISTRY or HOME)");
    return E_FAIL;
  }
  for (const char *kind : {"progid", "clsid", "typelib"}) {
    if (!MakeDirectories(root + "/" + kind, &why)) {
      SetError(error, why);
      return E_ACCESSDENIED;
    }
  }
  std::string typeLibText = "path=" + std::string(resolved) + "\n" + FormatTypeLib(typeLib);
  // Written before the classes that refer to it. A later failure returns at once and keeps the
  // records already written; registering again rewrites them.
  if (!WriteFileAtomic(root + "/typelib/" + FormatGuid(typeLib.LibId), typeLibText, &why)) {
    SetError(error, why);
    return SELFREG_E_TYPELIB;
  }
  for (const TClassDesc *cls : typeLib.Classes) {
    std::string clsText = "progid=" + std::string(cls->ProgId) + "\nclass=" + cls->Name +
                          "\nlibrary=" + resolved + "\ntypelib=" + FormatGuid(typeLib.LibId) +
                          "\nversion=" + std::to_string(cls->MajorVersion) + "." +
                          std::to_string(cls->MinorVersion) + "\n";
    // The class record first: a progid record must never name a missing class.
    if (!WriteFileAtomic(root + "/clsid/" + FormatGuid(cls->Clsid), clsText, &why) ||
        !WriteFileAtomic(root + "/progid/" + cls->ProgId, "clsid=" + FormatGuid(cls->Clsid) + "\n",
                         &why)) {
      SetError(error, why);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

HRESULT UnregisterTypeLib(const TTypeLibDesc &typeLib, std::string *error) {
  std::string root = RegistryDirectory();
  if (root.empty()) {
    SetError(error, "no registry directory (set AUTOMATION_REGISTRY or HOME)");
    return E_FAIL;
  }
  HRESULT result = S_OK;
  auto remove = [&](const std::string &path) {
    // A file that is already gone counts as removed. Another failure is noted and the remaining
    // records are still tried, so *error ends up with the last failure.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      SetError(error, "cannot remove " + path + ": " + std::strerror(errno));
      result = E_ACCESSDENIED;
    }
  };
  for (const TClassDesc *cls : typeLib.Classes) {
    // An invalid name is never made into a path, but the class record is still removed below.
    if (IsValidProgId(cls->ProgId)) {
      std::string progidFile = root + "/progid/" + cls->ProgId, text, why;
      bool missing = false;
      std::map<std::string, std::string> record;
      CLSID named{};
      // A progid record that cannot be read or parsed is left in place and does not change the
      // result.
      if (ReadSmallFile(progidFile, kRecordLimit, &text, &missing, &why) &&
          ParseRecord(text, &record) && ParseGuid(Get(record, "clsid"), &named) &&
          named == cls->Clsid)
        remove(progidFile);
    }
    remove(root + "/clsid/" + FormatGuid(cls->Clsid));
  }
  remove(root + "/typelib/" + FormatGuid(typeLib.LibId));
  return result;
}

} // namespace lp
