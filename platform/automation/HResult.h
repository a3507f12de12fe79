// Result codes of the automation object model. Every interface method returns
// an HRESULT: zero or positive is success, negative (high bit set) is failure.
#pragma once

#include <cstdint>
#include <string>

namespace lp {

using HRESULT = int32_t;

// An HRESULT from its documented unsigned hex form (failures have the high bit set).
constexpr HRESULT HResultFromCode(uint32_t code) {
  return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = HResultFromCode(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HResultFromCode(0x80004002u);
inline constexpr HRESULT E_POINTER = HResultFromCode(0x80004003u);
inline constexpr HRESULT E_FAIL = HResultFromCode(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = HResultFromCode(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = HResultFromCode(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HResultFromCode(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = HResultFromCode(0x80070005u);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = HResultFromCode(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HResultFromCode(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HResultFromCode(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = HResultFromCode(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = HResultFromCode(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = HResultFromCode(0x800401F9u);
inline constexpr HRESULT SELFREG_E_TYPELIB = HResultFromCode(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = HResultFromCode(0x80040201u);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = HResultFromCode(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = HResultFromCode(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = HResultFromCode(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = HResultFromCode(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = HResultFromCode(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = HResultFromCode(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = HResultFromCode(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = HResultFromCode(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = HResultFromCode(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = HResultFromCode(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HResultFromCode(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = HResultFromCode(0x8002000Fu);

constexpr bool Succeeded(HRESULT hr) {
  return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
  return hr < 0;
}

// A short English sentence for a code ("Unknown name."), or "Error 0x8XXXXXXX."
// for codes this layer does not know. For messages to users and logs of hosts.
std::string HResultText(HRESULT hr);

// "0x80020006": the code as eight upper-case hex digits.
std::string HResultHex(HRESULT hr);

} // namespace lp
