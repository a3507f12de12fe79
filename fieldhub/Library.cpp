// The library's exports: the four automation entry points, with C linkage and
// default visibility; everything else in libfieldhub.so is hidden.
#include "DebugWindow.h"
#include "EntryPoints.h"
#include "Routines.h"
#include "Server.h"
#include "VersionInfo.h"

using namespace lp;

AUTOMATION_VERSION_INFO("language=0x0409\n"
                        "charset=1200\n"
                        "fileversion=1.0.0.0\n"
                        "productversion=1.0.0.0\n"
                        "string:FileVersion=1.00\n"
                        "string:ProductVersion=1.00\n"
                        "string:ProductName=Pageweaver\n"
                        "string:InternalName=fieldhub\n"
                        "string:OriginalFilename=libfieldhub.so\n"
                        "string:OLESelfRegister=\n");

namespace {

// The library's load notification: give the core its debug user interface
// before any start-up can run.
[[gnu::constructor]] void OnLibraryLoad() {
  fieldhub::InstallDebugUi();
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] HRESULT DllGetClassObject(const CLSID *clsid, const IID *iid,
                                                         void **object) {
  return fieldhub::ServerModule().GetClassObject(clsid, iid, object);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
  return fieldhub::ServerModule().CanUnloadNow();
}

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
  return fieldhub::ServerModule().RegisterServer(
      reinterpret_cast<const void *>(&DllRegisterServer));
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
  return fieldhub::ServerModule().UnregisterServer();
}

} // extern "C"
