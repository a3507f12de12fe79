/*
 * Gives a server library its class factory, its unload and registration answers, and helpers for
 * its IDispatch. A host's request enters through GetClassObject, which checks the class, runs the
 * start-up and hands out the factory; the factory then calls the library's own create function.
 * Two counters, for objects and for locks, decide whether unloading is allowed. The helpers at the
 * end keep no state and work on descriptions and argument blocks passed in.
 */
#include "Server.h"

#include "Interfaces.h"
#include "Registry.h"
#include "TypeLib.h"

#include <dlfcn.h>
#include <new>

namespace lp {

HRESULT TServerModule::TFactory::QueryInterface(const IID &iid, void **object) {
  if (!object) return E_POINTER;
  // One pointer serves both identifiers, since IClassFactory derives from IUnknown.
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT TServerModule::TFactory::CreateInstance(IUnknown *outer, const IID &iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return FModule.FCreate(iid, object);
}

HRESULT TServerModule::TFactory::LockServer(bool lock) {
  FModule.Lock(lock);
  return S_OK;
}

TServerModule::TServerModule(const TTypeLibDesc &typeLib, const TClassDesc &cls,
                             TCreateObject create, TStartUp startUp)
    : FTypeLib(typeLib), FClass(cls), FCreate(create), FStartUp(startUp) {}

HRESULT TServerModule::GetClassObject(const CLSID *clsid, const IID *iid, void **object) {
  if (!clsid || !iid || !object) return E_POINTER;
  *object = nullptr;
  if (!(*clsid == FClass.Clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  // Nothing may unwind into a host through a C entry point; a start-up that
  // failed runs again on the next request.
  try {
    // Concurrent callers wait here while a start-up is running, so none gets the factory before it
    // has finished.
    std::call_once(FStarted, [this] {
      if (FStartUp) FStartUp();
    });
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
  return FFactory.QueryInterface(*iid, object);
}

HRESULT TServerModule::CanUnloadNow() const {
  // The acquire load pairs with the release half of ObjectDestroyed: a zero seen here comes after
  // the work done before that call.
  return FObjects.load(std::memory_order_acquire) == 0 &&
                 FLocks.load(std::memory_order_acquire) == 0
             ? S_OK
             : S_FALSE;
}

void TServerModule::Lock(bool lock) {
  if (lock)
    FLocks.fetch_add(1);
  else
    FLocks.fetch_sub(1);
}

HRESULT TServerModule::RegisterServer(const void *addressInLibrary) {
  Dl_info info{};
  // The name may be relative, such as "./server.so"; RegisterTypeLib makes it absolute.
  if (!::dladdr(addressInLibrary, &info) || !info.dli_fname) return SELFREG_E_CLASS;
  return RegisterTypeLib(FTypeLib, info.dli_fname, nullptr);
}

HRESULT TServerModule::UnregisterServer() {
  return UnregisterTypeLib(FTypeLib, nullptr);
}

HRESULT DispatchGetIDsOfNames(const TInterfaceDesc &desc, const OLECHAR *const *names,
                              uint32_t count, DISPID *ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  HRESULT hr = S_OK;
  // A null name is treated as an unknown member.
  const TMethodDesc *method =
      names[0] ? FindMethodByName(desc, std::u16string_view(names[0])) : nullptr;
  ids[0] = method ? method->DispId : DISPID_UNKNOWN;
  if (!method) hr = DISP_E_UNKNOWNNAME;
  // With count 3 and a known member, ids holds its id and two DISPID_UNKNOWN. The result is an
  // error, yet ids[0] is still valid.
  for (uint32_t k = 1; k < count; ++k) {
    ids[k] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT UnpackStringArgs(const TMethodDesc &method, uint16_t flags, const DISPPARAMS *params,
                         BSTR **args, uint32_t *argErr) {
  if (!params) return E_POINTER;
  // Only this bit is tested, so other flags may be set beside it.
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  uint32_t expected = method.CallerArgCount();
  if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
  if (expected > 0 && !params->rgvarg) return E_POINTER;
  for (uint32_t k = 0; k < expected; ++k) {
    // With three arguments, parameter 0 is read from rgvarg[2]. *argErr reports this array index,
    // not the parameter number.
    uint32_t index = expected - 1 - k;
    VARIANT &v = params->rgvarg[index];
    if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal) {
      args[k] = v.pbstrVal;
    } else if (v.vt == VT_BSTR) {
      // Points into the caller's VARIANT, so a string the method puts there stays with that
      // VARIANT.
      args[k] = &v.bstrVal;
    } else {
      if (argErr) *argErr = index;
      return DISP_E_TYPEMISMATCH;
    }
  }
  return S_OK;
}

HRESULT RaiseDispException(EXCEPINFO *info, std::u16string_view source,
                           std::u16string_view description, HRESULT code) {
  if (info) {
    // Drops what an earlier failure left, so *info must have been initialised, as InvokeByName
    // does with InitExcepInfo.
    ClearExcepInfo(info);
    info->bstrSource = BStrFrom(source);
    info->bstrDescription = BStrFrom(description);
    info->scode = code;
  }
  return DISP_E_EXCEPTION;
}

} // namespace lp
