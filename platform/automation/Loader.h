// The host side: create objects by programmatic identifier, call their methods
// by name, and run a library's registration entry points.
#pragma once

#include "BStr.h"
#include "Guid.h"
#include "HResult.h"

#include <span>
#include <string>
#include <string_view>

namespace lp {

class IDispatch;

// Creates an object of the class registered under `progid` and stores its
// `iid` interface in *object (one reference, the caller releases it).
// Only a library named by a valid registry record is ever loaded; it is opened
// once (RTLD_NOW | RTLD_LOCAL) and stays loaded until the process ends, since a
// server may run threads of its own. Thread-safe.
// Results: S_OK; CO_E_CLASSSTRING (invalid identifier), REGDB_E_CLASSNOTREG
// (not registered), CO_E_DLLNOTFOUND (the library cannot be loaded),
// CO_E_ERRORINDLL (no DllGetClassObject), E_FAIL (corrupt record), or what the
// library's factory returned. *error (may be null) gets a one-line reason.
HRESULT CreateObjectByProgId(std::string_view progid, const IID &iid, void **object,
                             std::string *error);

// Loads the library file at `path` and calls its DllRegisterServer
// (unregister = false) or DllUnregisterServer (unregister = true). This is
// the one place an unregistered library is loaded, on the user's explicit
// request. Results: the entry point's result; CO_E_DLLNOTFOUND,
// CO_E_ERRORINDLL when the entry point is missing. *error gets a reason.
HRESULT CallRegistrationEntry(const std::string &path, bool unregister, std::string *error);

// Calls method `name` of `object` with the given strings by reference, in
// natural order (args[0] is the first parameter); the callee may replace any
// of them (the caller still owns whatever each slot holds afterwards). A
// method with a return value stores it in *result (may be null to drop it).
// Results: S_OK; DISP_E_UNKNOWNNAME (no such method); DISP_E_BADPARAMCOUNT;
// DISP_E_TYPEMISMATCH; DISP_E_EXCEPTION when the method failed, with *error
// holding its message and code, e.g. "Arithmetic overflow (0x8002000A)".
// Other failures: *error = HResultText. *error (UTF-8) may be null.
HRESULT InvokeByName(IDispatch *object, std::u16string_view name, std::span<BSTR *const> args,
                     TBStr *result, std::string *error);

} // namespace lp
