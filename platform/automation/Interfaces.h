// The three interfaces of the automation object model. They are abstract
// classes of pure virtual methods: the method table is the binary contract
// between a host and a server library built separately.
#pragma once

#include "Guid.h"
#include "Variant.h"

#include <cstdint>

namespace lp {

struct TInterfaceDesc;

// Our own identifiers for the base interfaces.
inline constexpr IID IID_IUnknown{
    0x95fde3db, 0x11b1, 0x4335, {0x8a, 0x1b, 0x8f, 0x94, 0xea, 0x59, 0x71, 0xa3}};
inline constexpr IID IID_IDispatch{
    0xd790275f, 0xc204, 0x4f2a, {0x98, 0xae, 0xc8, 0xf2, 0xdd, 0x3e, 0x69, 0xb5}};
inline constexpr IID IID_IClassFactory{
    0x9b9c90e3, 0xcad9, 0x43a1, {0x9a, 0xb8, 0x20, 0x6d, 0x4c, 0x4a, 0x63, 0xc7}};

// The root of every interface: identity and lifetime by reference counting.
// An object lives while its count is above zero; the Release that brings it to
// zero destroys it. Every interface pointer handed out (QueryInterface,
// CreateInstance, DllGetClassObject) carries one reference the receiver must
// Release. Objects are never deleted through this class.
class IUnknown {
public:
  // On success stores an interface pointer (already AddRef'd) and returns S_OK;
  // for an interface the object lacks stores nullptr and returns
  // E_NOINTERFACE; E_POINTER when `object` is null.
  virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
  // Returns the new count (for diagnostics only).
  virtual uint32_t AddRef() = 0;
  // Returns the new count; at 0 the object is gone.
  virtual uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

// Late binding: find members by name, call them with an argument block.
class IDispatch : public IUnknown {
public:
  // *count = 1 when the object describes itself (GetTypeInfo), else 0.
  virtual HRESULT GetTypeInfoCount(uint32_t *count) = 0;
  // Stores the description of the object's interface (static data of the
  // server library, valid while the library is loaded). index must be 0.
  virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, const TInterfaceDesc **info) = 0;
  // Maps names[0] (a member name, compared without regard to ASCII case) to
  // its dispatch id in ids[0]; names[1..count) would be parameter names, which
  // this layer does not resolve (their ids are DISPID_UNKNOWN and the result is
  // DISP_E_UNKNOWNNAME). Unknown member: ids[0] = DISPID_UNKNOWN and
  // DISP_E_UNKNOWNNAME.
  virtual HRESULT GetIDsOfNames(const IID &riid, const OLECHAR *const *names, uint32_t count,
                                LCID lcid, DISPID *ids) = 0;
  // Calls member `id` with `params` (positional, reversed; see DISPPARAMS).
  // Results: S_OK; DISP_E_MEMBERNOTFOUND for an unknown id or a flag the member
  // does not support; DISP_E_BADPARAMCOUNT for the wrong number of arguments;
  // DISP_E_TYPEMISMATCH with *argErr = the offending rgvarg index; DISP_E_NONAMEDARGS;
  // DISP_E_EXCEPTION when the member itself failed, with *excepInfo filled
  // (if given) with the error's code and message. `result` may be null when the
  // caller wants no result. A failed call changes no by-reference argument.
  virtual HRESULT Invoke(DISPID id, const IID &riid, LCID lcid, uint16_t flags, DISPPARAMS *params,
                         VARIANT *result, EXCEPINFO *excepInfo, uint32_t *argErr) = 0;

protected:
  ~IDispatch() = default;
};

// Creates objects of one class; handed out by a server's DllGetClassObject.
class IClassFactory : public IUnknown {
public:
  // Creates a new object and stores its `iid` interface in *object.
  // CLASS_E_NOAGGREGATION when outer is not null; E_NOINTERFACE when the class
  // lacks iid (nothing is leaked); E_POINTER when object is null.
  virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
  // lock = true keeps the server library loaded (DllCanUnloadNow says S_FALSE)
  // until a matching LockServer(false).
  virtual HRESULT LockServer(bool lock) = 0;

protected:
  ~IClassFactory() = default;
};

} // namespace lp
