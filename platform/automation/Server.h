// The server side: what a library that serves one automation class needs to
// implement its four entry points and its IDispatch.
#pragma once

#include "Guid.h"
#include "HResult.h"
#include "Interfaces.h"
#include "Variant.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace lp {

struct TTypeLibDesc;
struct TClassDesc;
struct TInterfaceDesc;
struct TMethodDesc;

// The module state of one server library: its identity, the count of live
// objects and factory locks (for DllCanUnloadNow), the start-up routine run
// once, and the class factory. Define one as a static object in the library;
// it must outlive every object of the class (it does: statics of a loaded
// library live until the process ends).
class TServerModule {
public:
  // Creates one object and stores its `iid` interface in *object (one
  // reference); the object calls ObjectCreated/ObjectDestroyed.
  using TCreateObject = HRESULT (*)(const IID &iid, void **object);
  using TStartUp = void (*)();

  // `typeLib` and `cls` are static data that outlive the module. `startUp` may
  // be null.
  TServerModule(const TTypeLibDesc &typeLib, const TClassDesc &cls, TCreateObject create,
                TStartUp startUp);
  TServerModule(const TServerModule &) = delete;
  TServerModule &operator=(const TServerModule &) = delete;

  // DllGetClassObject: runs the start-up routine once (before any object can
  // be created), then hands out the factory. See TDllGetClassObject.
  HRESULT GetClassObject(const CLSID *clsid, const IID *iid, void **object);
  // DllCanUnloadNow: S_OK when no object and no lock is left, else S_FALSE.
  HRESULT CanUnloadNow() const;
  // DllRegisterServer: registers the type library and the class with the path
  // of the library file containing `addressInLibrary` (found by dladdr, so
  // pass the address of any function of the library).
  HRESULT RegisterServer(const void *addressInLibrary);
  // DllUnregisterServer.
  HRESULT UnregisterServer();

  // Bookkeeping called by each object's constructor and destructor.
  void ObjectCreated() { FObjects.fetch_add(1, std::memory_order_relaxed); }
  void ObjectDestroyed() { FObjects.fetch_sub(1, std::memory_order_acq_rel); }
  void Lock(bool lock);

  const TTypeLibDesc &TypeLib() const { return FTypeLib; }
  const TClassDesc &Class() const { return FClass; }
  TCreateObject CreateObject() const { return FCreate; }

private:
  // The class factory lives exactly as long as the module. Its references
  // keep nothing alive (it is not deleted at zero); only LockServer counts
  // for unloading.
  class TFactory final : public IClassFactory {
  public:
    explicit TFactory(TServerModule &module) : FModule(module) {}
    HRESULT QueryInterface(const IID &iid, void **object) override;
    uint32_t AddRef() override { return FRefs.fetch_add(1) + 1; }
    uint32_t Release() override { return FRefs.fetch_sub(1) - 1; }
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) override;
    HRESULT LockServer(bool lock) override;

  private:
    TServerModule &FModule;
    std::atomic<uint32_t> FRefs{0};
  };

  const TTypeLibDesc &FTypeLib;
  const TClassDesc &FClass;
  TCreateObject FCreate;
  TStartUp FStartUp;
  std::once_flag FStarted;
  std::atomic<int32_t> FObjects{0};
  std::atomic<int32_t> FLocks{0};
  TFactory FFactory{*this};
};

// IDispatch::GetIDsOfNames over a description: the member names[0] by name
// (ASCII case ignored). See IDispatch::GetIDsOfNames for the results.
HRESULT DispatchGetIDsOfNames(const TInterfaceDesc &desc, const OLECHAR *const *names,
                              uint32_t count, DISPID *ids);

// Checks one Invoke of a method whose caller-passed parameters are all
// strings, and gives the string slots in natural order: args[k] points at the
// caller's BSTR of parameter k (VT_BSTR | VT_BYREF: the caller's own slot;
// VT_BSTR: the slot inside the VARIANT). `args` must have room for
// method.CallerArgCount() pointers.
// Results: S_OK; DISP_E_MEMBERNOTFOUND when `flags` lacks DISPATCH_METHOD;
// DISP_E_NONAMEDARGS; DISP_E_BADPARAMCOUNT; DISP_E_TYPEMISMATCH with *argErr =
// the rgvarg index of the first bad argument; E_POINTER for null params.
HRESULT UnpackStringArgs(const TMethodDesc &method, uint16_t flags, const DISPPARAMS *params,
                         BSTR **args, uint32_t *argErr);

// Fills *info (if not null) with the failure's source, message and code and
// returns DISP_E_EXCEPTION, the result Invoke gives for a member that failed.
HRESULT RaiseDispException(EXCEPINFO *info, std::u16string_view source,
                           std::u16string_view description, HRESULT code);

} // namespace lp
