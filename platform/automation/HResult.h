// Result codes of the automation object model. Every interface method returns
// an HRESULT: zero or positive is success, negative (high bit set) is failure.
#pragma once

#include <cstdint>
#include <string>

using HRESULT = int32_t;

namespace detail {
constexpr HRESULT MakeFailure(uint32_t code) {
  return static_cast<HRESULT>(code);
}
} // namespace detail

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = detail::MakeFailure(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = detail::MakeFailure(0x80004002u);
inline constexpr HRESULT E_POINTER = detail::MakeFailure(0x80004003u);
inline constexpr HRESULT E_FAIL = detail::MakeFailure(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = detail::MakeFailure(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = detail::MakeFailure(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = detail::MakeFailure(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = detail::MakeFailure(0x80070005u);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = detail::MakeFailure(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = detail::MakeFailure(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = detail::MakeFailure(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = detail::MakeFailure(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = detail::MakeFailure(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = detail::MakeFailure(0x800401F9u);
inline constexpr HRESULT SELFREG_E_TYPELIB = detail::MakeFailure(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = detail::MakeFailure(0x80040201u);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = detail::MakeFailure(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = detail::MakeFailure(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = detail::MakeFailure(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = detail::MakeFailure(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = detail::MakeFailure(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = detail::MakeFailure(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = detail::MakeFailure(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = detail::MakeFailure(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = detail::MakeFailure(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = detail::MakeFailure(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = detail::MakeFailure(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = detail::MakeFailure(0x8002000Fu);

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
