#include "AutomationInvoker.h"

#include <BStr.h>
#include <HResult.h>
#include <Interfaces.h>
#include <Loader.h>
#include <TypeLib.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

using namespace lp;

namespace bridge {

namespace {

constexpr std::size_t kMaxVerdicts = 64;

// What Resolve found out about one method name, kept so that each request
// after the first costs one string comparison.
struct TMethodVerdict {
  std::string Name;
  std::u16string WideName;
  bool Usable = false;
};

struct TThreadObject {
  std::string ProgId;
  IDispatch *Object = nullptr;
  const TInterfaceDesc *Desc = nullptr; // nullptr: the object does not describe itself
  std::vector<TMethodVerdict> Methods;
};

// The objects of one thread; released when the thread ends.
struct TThreadObjects {
  std::deque<TThreadObject> Items; // deque: entries never move
  TThreadObjects() = default;
  TThreadObjects(const TThreadObjects &) = delete;
  TThreadObjects &operator=(const TThreadObjects &) = delete;
  ~TThreadObjects() {
    for (TThreadObject &item : Items) item.Object->Release();
  }
};

thread_local TThreadObjects threadObjects;

// Finds or creates this thread's object for PROGID; nullptr with RESULT set
// when there is none.
TThreadObject *ObjectFor(std::string_view progId, TCallResult &result) {
  for (TThreadObject &item : threadObjects.Items)
    if (item.ProgId == progId) return &item;
  void *raw = nullptr;
  std::string error;
  const HRESULT hr = CreateObjectByProgId(progId, IID_IDispatch, &raw, &error);
  if (Failed(hr) || !raw) {
    const bool unknown = hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING;
    result.Status = unknown ? TCallStatus::csUnknownProgId : TCallStatus::csFailed;
    result.Message = unknown ? "No class is registered as " + std::string(progId) + "."
                             : "Cannot create " + std::string(progId) + ": " + error;
    return nullptr;
  }
  TThreadObject item;
  item.ProgId = progId;
  item.Object = static_cast<IDispatch *>(raw);
  uint32_t count = 0;
  if (Succeeded(item.Object->GetTypeInfoCount(&count)) && count == 1 &&
      Failed(item.Object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &item.Desc)))
    item.Desc = nullptr;
  threadObjects.Items.push_back(std::move(item));
  return &threadObjects.Items.back();
}

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

bool TakesRequestAndResponse(const TMethodDesc &method) {
  if (!(method.InvokeKind & INVOKE_FUNC) || method.Params.size() != 2 || method.HasRetVal())
    return false;
  for (const TParamDesc &param : method.Params)
    if ((param.Type & VT_TYPEMASK) != VT_BSTR) return false;
  return true;
}

TCallResult UnknownMethod(std::string_view progId, std::string_view method) {
  return {TCallStatus::csUnknownMethod, std::string(progId) + " has no method " +
                                            std::string(method) +
                                            " taking a request and a response."};
}

// The verdict on METHOD of ITEM, worked out on first use. Names are few (the
// router admits only identifiers), so the list stays short.
const TMethodVerdict &VerdictFor(TThreadObject &item, std::string_view method) {
  for (const TMethodVerdict &verdict : item.Methods)
    if (verdict.Name == method) return verdict;
  TMethodVerdict verdict;
  verdict.Name = method;
  verdict.WideName = Widen(method);
  // An object that does not describe itself is taken at its word: Invoke
  // will say whether the method exists.
  const TMethodDesc *found = item.Desc ? FindMethodByName(*item.Desc, verdict.WideName) : nullptr;
  verdict.Usable = !item.Desc || (found && TakesRequestAndResponse(*found));
  // Clients choose the names; a flood of made-up ones must not grow the list.
  if (!verdict.Usable && item.Methods.size() >= kMaxVerdicts) {
    thread_local TMethodVerdict scratch;
    scratch = std::move(verdict);
    return scratch;
  }
  item.Methods.push_back(std::move(verdict));
  return item.Methods.back();
}

} // namespace

TCallResult TAutomationInvoker::Resolve(std::string_view progId, std::string_view method) {
  TCallResult result;
  TThreadObject *item = ObjectFor(progId, result);
  if (item && !VerdictFor(*item, method).Usable) return UnknownMethod(progId, method);
  return result;
}

TCallResult TAutomationInvoker::Call(std::string_view progId, std::string_view method,
                                     std::u16string &request, std::u16string &response) {
  TCallResult result;
  TThreadObject *item = ObjectFor(progId, result);
  if (!item) return result;
  const TMethodVerdict &verdict = VerdictFor(*item, method);
  if (!verdict.Usable) return UnknownMethod(progId, method);
  TBStr requestText(request), responseText(response);
  if ((!requestText.Get() && !request.empty()) || (!responseText.Get() && !response.empty()))
    return {TCallStatus::csFailed, "Out of memory."};
  const std::array<BSTR *const, 2> args = {&requestText.Ref(), &responseText.Ref()};
  std::string error;
  const HRESULT hr = InvokeByName(item->Object, verdict.WideName, args, nullptr, &error);
  if (hr == DISP_E_UNKNOWNNAME) return UnknownMethod(progId, method);
  if (Failed(hr)) return {TCallStatus::csFailed, error.empty() ? HResultText(hr) : error};
  // Both strings are by reference: the callee may have changed either.
  request.assign(requestText.View());
  response.assign(responseText.View());
  return result;
}

} // namespace bridge
