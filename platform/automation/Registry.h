// The automation registry: which programmatic identifier names which class,
// and which library file serves that class. Kept as small text files in one
// directory, so it needs no daemon and a user can read it:
//
//   $AUTOMATION_REGISTRY/                  (default $XDG_DATA_HOME/automation-registry,
//                                           else ~/.local/share/automation-registry)
//     progid/<progid>                      "clsid={...}\n"
//     clsid/<{CLSID}>                      "progid=...\nclass=...\nlibrary=/abs/path.so\n
//                                           typelib={...}\nversion=1.0\n"
//     typelib/<{LIBID}>                    FormatTypeLib text, first line "path=/abs/path.so"
//
// Every file is written to a temporary name and renamed, so a reader never sees
// half a record. Readers trust nothing in them: identifiers are checked, GUIDs
// parsed strictly, library paths must be absolute and free of control
// characters, and each file is read up to a small size limit.
#pragma once

#include "Guid.h"
#include "HResult.h"

#include <string>
#include <string_view>

namespace lp {

struct TTypeLibDesc;

// The registry directory from the environment (see above). Empty when neither
// AUTOMATION_REGISTRY, XDG_DATA_HOME nor HOME is set.
std::string RegistryDirectory();

// A programmatic identifier is [A-Za-z][A-Za-z0-9_.]*, at most 128 characters,
// with no ".." and not ending in '.'; it is used as a file name, so nothing
// else is accepted.
bool IsValidProgId(std::string_view progid);

// One class as the registry records it.
struct TClassRegistration {
  std::string ProgId;
  std::string ClassName;
  CLSID Clsid = GUID_NULL;
  std::string LibraryPath; // absolute
  GUID LibId = GUID_NULL;
  std::string Version; // "1.0"
};

// Looks up a programmatic identifier. S_OK with *out filled;
// CO_E_CLASSSTRING for an invalid identifier; REGDB_E_CLASSNOTREG when it is
// not registered; E_FAIL when a record is malformed (the *error text says
// which file and why). *error may be null.
HRESULT LookupProgId(std::string_view progid, TClassRegistration *out, std::string *error);

// Writes the records of every class of `typeLib` with `libraryPath` (made
// absolute and canonical) as its server. S_OK; E_INVALIDARG for a bad progid or
// path; E_ACCESSDENIED / E_FAIL when the directory cannot be written (*error
// says why). Creates the directory tree as needed (mode 0700).
HRESULT RegisterTypeLib(const TTypeLibDesc &typeLib, const std::string &libraryPath,
                        std::string *error);

// Removes the records of every class of `typeLib` and the type library record.
// A progid record is removed only when it still names this class, so
// unregistering an old server does not remove a newer one's name. S_OK also
// when nothing was registered.
HRESULT UnregisterTypeLib(const TTypeLibDesc &typeLib, std::string *error);

} // namespace lp
