/*
 * Gives variants and error records a known empty state, and resets them after freeing their
 * strings so that clearing twice does not free a string twice.
 */
#include "Variant.h"

namespace lp {

void VariantInit(VARIANT *value) {
  value->vt = VT_EMPTY;
  value->lVal = 0;
}

HRESULT VariantClear(VARIANT *value) {
  if (!value) return E_POINTER;
  // The exact comparison leaves VT_BYREF | VT_BSTR alone, since that string belongs to the caller.
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  VariantInit(value);
  return S_OK;
}

void InitExcepInfo(EXCEPINFO *info) {
  *info = EXCEPINFO{0, nullptr, nullptr, S_OK};
}

void ClearExcepInfo(EXCEPINFO *info) {
  if (!info) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  InitExcepInfo(info);
}

} // namespace lp
