/*
 * Turns result codes into text for messages: a linear search through a fixed table yields a
 * sentence, and a code that is not in the table falls back to its hex form.
 */
#include "HResult.h"

#include <cstdio>

namespace lp {

std::string HResultHex(HRESULT hr) {
  char buffer[16];
  // The cast to unsigned prints the bit pattern of a negative code, so E_FAIL gives "0x80004005".
  // Ten characters and the terminator fit the buffer for every 32-bit value.
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

std::string HResultText(HRESULT hr) {
  struct TEntry {
    HRESULT Code;
    const char *Text;
  };
  static constexpr TEntry kTexts[] = {
      {S_OK, "Success."},
      {S_FALSE, "Success (false)."},
      {E_NOTIMPL, "Not implemented."},
      {E_NOINTERFACE, "No such interface supported."},
      {E_POINTER, "Invalid pointer."},
      {E_FAIL, "Unspecified error."},
      {E_UNEXPECTED, "Catastrophic failure."},
      {E_OUTOFMEMORY, "Out of memory."},
      {E_INVALIDARG, "One or more arguments are invalid."},
      {E_ACCESSDENIED, "Access denied."},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation."},
      {CLASS_E_CLASSNOTAVAILABLE, "Class not available from this library."},
      {REGDB_E_CLASSNOTREG, "Class not registered."},
      {CO_E_CLASSSTRING, "Invalid class string."},
      {CO_E_DLLNOTFOUND, "Server library could not be loaded."},
      {CO_E_ERRORINDLL, "Server library has no usable entry point."},
      {SELFREG_E_TYPELIB, "Type library could not be registered."},
      {SELFREG_E_CLASS, "Class could not be registered."},
      {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
      {DISP_E_MEMBERNOTFOUND, "Member not found."},
      {DISP_E_PARAMNOTFOUND, "Parameter not found."},
      {DISP_E_TYPEMISMATCH, "Type mismatch."},
      {DISP_E_UNKNOWNNAME, "Unknown name."},
      {DISP_E_NONAMEDARGS, "No named arguments."},
      {DISP_E_BADVARTYPE, "Bad variable type."},
      {DISP_E_EXCEPTION, "Exception occurred."},
      {DISP_E_OVERFLOW, "Arithmetic overflow."},
      {DISP_E_BADINDEX, "Invalid index."},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
      {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
  };
  // The first match wins, so a second entry for the same code would never be reached.
  for (const TEntry &e : kTexts)
    if (e.Code == hr) return e.Text;
  // The number stays readable for codes without a sentence: 0x80070002 gives "Error 0x80070002.".
  return "Error " + HResultHex(hr) + ".";
}

} // namespace lp
