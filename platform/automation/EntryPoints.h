// The four C entry points every automation server library exports, as
// function pointer types for hosts that find them with dlsym. A server defines
// them with C linkage and default visibility and hides everything else.
#pragma once

#include "Guid.h"
#include "HResult.h"

namespace lp {

extern "C" {
// Stores the class factory of class *clsid (interface *iid, normally
// IID_IClassFactory) in *object: S_OK, CLASS_E_CLASSNOTAVAILABLE for a class the
// library does not serve, E_NOINTERFACE, E_POINTER for null arguments. The
// first successful call runs the server's start-up routine once.
using TDllGetClassObject = HRESULT (*)(const CLSID *clsid, const IID *iid, void **object);
// S_OK when no object and no LockServer lock of the library is left (the host
// may unload it), else S_FALSE.
using TDllCanUnloadNow = HRESULT (*)();
// Writes the registry entries of the library (type library, classes,
// programmatic identifiers, this library's own path): S_OK or a failure code
// (SELFREG_E_CLASS, SELFREG_E_TYPELIB, E_ACCESSDENIED...).
using TDllRegisterServer = HRESULT (*)();
// Removes what TDllRegisterServer wrote; S_OK also when nothing was there.
using TDllUnregisterServer = HRESULT (*)();
}

// The exported names, for dlsym.
inline constexpr const char *kDllGetClassObjectName = "DllGetClassObject";
inline constexpr const char *kDllCanUnloadNowName = "DllCanUnloadNow";
inline constexpr const char *kDllRegisterServerName = "DllRegisterServer";
inline constexpr const char *kDllUnregisterServerName = "DllUnregisterServer";

} // namespace lp
