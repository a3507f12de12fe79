// The argument vocabulary of late-bound calls: a small tagged union (VARIANT),
// the argument block of IDispatch::Invoke (DISPPARAMS) and the error details a
// failed call hands back (EXCEPINFO). Only the types this system passes exist.
#pragma once

#include "BStr.h"
#include "HResult.h"

#include <cstdint>

namespace lp {

using VARTYPE = uint16_t;
using DISPID = int32_t;
using LCID = uint32_t;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_HRESULT = 25,
  VT_VOID = 24,
  // Flag: the VARIANT holds a pointer to a value of the base type, which the
  // callee may change (an [in, out] parameter).
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// Invoke flags: how a member is called.
enum : uint16_t {
  DISPATCH_METHOD = 0x1,
  DISPATCH_PROPERTYGET = 0x2,
  DISPATCH_PROPERTYPUT = 0x4,
  DISPATCH_PROPERTYPUTREF = 0x8,
};

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// One argument or result. `vt` says which member is live. A VT_BSTR variant
// owns its string (VariantClear frees it); a VT_BYREF|VT_BSTR variant only
// points at the caller's BSTR slot and owns nothing.
struct VARIANT {
  VARTYPE vt;
  union {
    int32_t lVal;
    int16_t boolVal;
    HRESULT scode;
    BSTR bstrVal;
    BSTR *pbstrVal;
  };
};

// Sets vt = VT_EMPTY. Call before first use.
void VariantInit(VARIANT *value);
// Frees what the variant owns and sets it empty. Returns E_POINTER for null.
HRESULT VariantClear(VARIANT *value);

// The arguments of one Invoke. `rgvarg` holds the positional arguments in
// REVERSE order, the order every server reading them expects: rgvarg[cArgs - 1]
// is the first argument. Named arguments are not supported by this layer's servers
// (cNamedArgs must be 0; see DISP_E_NONAMEDARGS).
struct DISPPARAMS {
  VARIANT *rgvarg;
  DISPID *rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

// Details of a failed call (Invoke returned DISP_E_EXCEPTION). The strings are
// owned by the structure once filled; free them with ClearExcepInfo.
struct EXCEPINFO {
  uint16_t wCode;
  BSTR bstrSource;
  BSTR bstrDescription;
  HRESULT scode;
};

// Zeroes every member (no strings are freed).
void InitExcepInfo(EXCEPINFO *info);
// Frees the strings and zeroes every member; null is ignored.
void ClearExcepInfo(EXCEPINFO *info);

} // namespace lp
