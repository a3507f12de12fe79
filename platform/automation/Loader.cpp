/*
 * Connects a host to objects that live in shared libraries. Creation goes from a programmatic
 * identifier through the registry to a library path, then to the library's entry point, its
 * factory and finally the object. Entry points are cached by path under one mutex; the
 * registration call opens its library by itself and leaves that cache alone. A call by name first
 * resolves the dispatch id, then invokes it with the arguments reversed.
 */
#include "Loader.h"

#include "EntryPoints.h"
#include "Interfaces.h"
#include "Registry.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <vector>

namespace lp {

namespace {

void SetError(std::string *error, std::string text) {
  if (error) *error = std::move(text);
}

// Libraries loaded for objects, by path. They are never closed: a server may
// run threads (a GUI thread) that must not lose their code under them.
std::mutex gLoadedMutex;
std::map<std::string, TDllGetClassObject> gLoaded;

HRESULT GetClassObjectEntry(const std::string &path, TDllGetClassObject *entry,
                            std::string *error) {
  // Held across dlopen as well, so two threads asking for the same path load it once. A library's
  // static initializers therefore run under this lock and must not create objects through this
  // loader.
  std::lock_guard<std::mutex> lock(gLoadedMutex);
  if (auto it = gLoaded.find(path); it != gLoaded.end()) {
    *entry = it->second;
    return S_OK;
  }
  // RTLD_NOW resolves every function here, so a missing symbol shows up as CO_E_DLLNOTFOUND and
  // not in the middle of a later call.
  void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror also clears it, so the message is fetched once and kept.
    const char *why = ::dlerror();
    SetError(error, "cannot load " + path + ": " + (why ? why : "unknown error"));
    return CO_E_DLLNOTFOUND;
  }
  auto fn = reinterpret_cast<TDllGetClassObject>(::dlsym(handle, kDllGetClassObjectName));
  if (!fn) {
    ::dlclose(handle);
    SetError(error, path + " has no " + kDllGetClassObjectName);
    return CO_E_ERRORINDLL;
  }
  // Only a successful load is remembered; after a failure the next request tries the library
  // again.
  gLoaded.emplace(path, fn);
  *entry = fn;
  return S_OK;
}

} // namespace

HRESULT CreateObjectByProgId(std::string_view progid, const IID &iid, void **object,
                             std::string *error) {
  if (!object) return E_POINTER;
  *object = nullptr;
  TClassRegistration reg;
  HRESULT hr = LookupProgId(progid, &reg, error);
  if (Failed(hr)) return hr;
  TDllGetClassObject getClassObject = nullptr;
  hr = GetClassObjectEntry(reg.LibraryPath, &getClassObject, error);
  if (Failed(hr)) return hr;
  IClassFactory *factory = nullptr;
  hr = getClassObject(&reg.Clsid, &IID_IClassFactory, reinterpret_cast<void **>(&factory));
  // A library that reports success but leaves the factory null is turned into E_FAIL, so the null
  // pointer is never called.
  if (Failed(hr) || !factory) {
    SetError(error, "the library of " + reg.ProgId + " has no factory for it: " + HResultText(hr));
    return Failed(hr) ? hr : E_FAIL;
  }
  hr = factory->CreateInstance(nullptr, iid, object);
  // The factory's reference is given back whether or not CreateInstance succeeded; the new object
  // carries its own.
  factory->Release();
  if (Failed(hr)) SetError(error, "cannot create " + reg.ProgId + ": " + HResultText(hr));
  return hr;
}

HRESULT CallRegistrationEntry(const std::string &path, bool unregister, std::string *error) {
  // A path without '/' would make dlopen search the library path instead.
  std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *why = ::dlerror();
    SetError(error, "cannot load " + path + ": " + (why ? why : "unknown error"));
    return CO_E_DLLNOTFOUND;
  }
  const char *name = unregister ? kDllUnregisterServerName : kDllRegisterServerName;
  auto fn = reinterpret_cast<TDllRegisterServer>(::dlsym(handle, name));
  if (!fn) {
    SetError(error, path + " has no " + name);
    return CO_E_ERRORINDLL;
  }
  HRESULT hr = fn();
  if (Failed(hr)) SetError(error, std::string(name) + " failed: " + HResultText(hr));
  // Left loaded on purpose: registration may have started the library's
  // threads, and the process is about to end anyway in the usual host.
  return hr;
}

HRESULT InvokeByName(IDispatch *object, std::u16string_view name, std::span<BSTR *const> args,
                     TBStr *result, std::string *error) {
  if (!object) return E_POINTER;
  // A string_view need not end in a null character, but GetIDsOfNames takes plain pointers, so the
  // name is copied first.
  std::u16string nameText(name);
  const OLECHAR *names[] = {nameText.c_str()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (Failed(hr)) {
    SetError(error, "unknown method " + Utf16ToUtf8(name));
    return hr;
  }
  std::vector<VARIANT> argv(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    // Arguments are stored in reverse: with three of them, args[0] lands in argv[2] and args[2] in
    // argv[0].
    VARIANT &v = argv[args.size() - 1 - k];
    // Only the address of the caller's slot is passed. The strings stay the caller's, which is why
    // argv is not cleared afterwards.
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = args[k];
  }
  DISPPARAMS params{argv.data(), nullptr, static_cast<uint32_t>(argv.size()), 0};
  VARIANT out;
  VariantInit(&out);
  EXCEPINFO info;
  InitExcepInfo(&info);
  uint32_t argErr = 0;
  hr = object->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, &info,
                      &argErr);
  if (hr == DISP_E_EXCEPTION) {
    // The description has to be copied out before ClearExcepInfo below. If it is empty, the
    // sentence for scode takes its place.
    std::string text = Utf16ToUtf8(BStrView(info.bstrDescription));
    if (text.empty()) text = HResultText(info.scode);
    SetError(error, text + " (" + HResultHex(info.scode) + ")");
  } else if (Failed(hr)) {
    SetError(error, HResultText(hr));
  }
  ClearExcepInfo(&info);
  if (Succeeded(hr) && result) {
    if (out.vt == VT_BSTR) {
      result->Reset(out.bstrVal);
      // The string now belongs to *result; marking the variant empty keeps VariantClear from
      // freeing it.
      out.vt = VT_EMPTY;
    } else {
      // A return value of another type is not converted: *result is emptied and the call still
      // succeeds.
      result->Reset();
    }
  }
  VariantClear(&out);
  return hr;
}

} // namespace lp
