/*
 * Implements the automation object that answers a form request with an HTML response, together
 * with its creation, the module state and the start-up. Calls come in through the method table or
 * through Invoke and meet in Respond, which has the request decoded and the page written on the
 * calling thread. Below Respond, overflow and lack of memory travel as exceptions; above it they
 * are result codes. Threads share the debug flag, the debug callbacks behind a mutex and the
 * reference counts, but no decoded fields.
 */
#include "Routines.h"

#include "FieldPage.h"
#include "FormFields.h"
#include "Identity.h"
#include "Server.h"
#include "TypeLib.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

using namespace lp;

namespace fieldhub {

std::atomic<bool> DebugMode{false};

namespace {

constexpr std::u16string_view kHeaderBlock = u"Content-Type: text/html\r\n\r\n";
constexpr std::u16string_view kSource = u"fieldhub.routines";

// Guards gUi, so that a reader gets both callbacks from the same SetDebugUi call.
std::mutex gUiMutex;
TDebugUi gUi;

// Returns a copy so that the mutex is free again before a callback runs. A message box can stay
// open for long, and a callback that called SetDebugUi under the lock would deadlock.
TDebugUi CurrentUi() {
  std::lock_guard<std::mutex> lock(gUiMutex);
  return gUi;
}

// Gives overflow the decoder's own message and other codes their general text. Each char becomes
// one UTF-16 unit, which suits ASCII messages only.
std::u16string FailureText(HRESULT hr) {
  if (hr == DISP_E_OVERFLOW) {
    std::string text = EIntOverflow().what();
    return std::u16string(text.begin(), text.end());
  }
  std::string text = HResultText(hr);
  return std::u16string(text.begin(), text.end());
}

class routines final : public _routines {
public:
  // Constructor and destructor must stay paired, since the module counts living objects through
  // them.
  routines() { ServerModule().ObjectCreated(); }
  ~routines() { ServerModule().ObjectDestroyed(); }
  routines(const routines &) = delete;
  routines &operator=(const routines &) = delete;

  HRESULT QueryInterface(const IID &iid, void **object) override {
    if (!object) return E_POINTER;
    // One pointer serves all three ids because `_routines` extends IDispatch, which itself extends
    // IUnknown, by single inheritance.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_routinesInterface) {
      *object = static_cast<_routines *>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Relaxed order is enough here: whoever adds a reference already holds one, so the object cannot
  // vanish meanwhile.
  uint32_t AddRef() override { return FRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    // Acquire-release order makes what other threads did with the object visible before the last
    // owner deletes it. The count is kept in a local because the members are gone after the
    // delete.
    uint32_t left = FRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetTypeInfoCount(uint32_t *count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t index, LCID, const TInterfaceDesc **info) override {
    if (!info) return E_POINTER;
    if (index != 0) return DISP_E_BADINDEX;
    *info = &RoutinesInterface();
    return S_OK;
  }
  HRESULT GetIDsOfNames(const IID &, const OLECHAR *const *names, uint32_t count, LCID,
                        DISPID *ids) override {
    return DispatchGetIDsOfNames(RoutinesInterface(), names, count, ids);
  }
  HRESULT Invoke(DISPID id, const IID &, LCID, uint16_t flags, DISPPARAMS *params, VARIANT *result,
                 EXCEPINFO *excepInfo, uint32_t *argErr) override {
    const TMethodDesc *method = FindMethodById(RoutinesInterface(), id);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    // Two slots suffice for the methods described in Identity.cpp; one with a third string
    // argument, the return value aside, needs a larger array.
    BSTR *args[2] = {nullptr, nullptr};
    HRESULT hr = UnpackStringArgs(*method, flags, params, args, argErr);
    // Argument errors go back as plain codes, while a failure of the method itself is reported
    // further down through excepInfo.
    if (Failed(hr)) return hr;
    BSTR answer = nullptr;
    switch (id) {
    case DISPID_CreateStdResponse:
      hr = CreateStdResponse(args[0], args[1], &answer);
      break;
    case DISPID_DoGet:
      hr = DoGet(args[0], args[1]);
      break;
    case DISPID_DoPost:
      hr = DoPost(args[0], args[1]);
      break;
    case DISPID_SimpleCall:
      hr = SimpleCall(args[0], args[1]);
      break;
    // Only SQLStatement can arrive here, as unknown ids were turned away above.
    default:
      hr = SQLStatement(args[0], args[1]);
      break;
    }
    if (Failed(hr)) {
      // Building the message allocates too, and an exception must not cross the interface.
      try {
        return RaiseDispException(excepInfo, kSource, FailureText(hr), hr);
      } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
      }
    }
    if (result) {
      // The caller must pass an initialised variant, because its old content is released here.
      // Methods other than CreateStdResponse leave it empty.
      VariantClear(result);
      if (id == DISPID_CreateStdResponse) {
        result->vt = VT_BSTR;
        result->bstrVal = answer;
        // The string now belongs to *result, and clearing the local keeps the call below from
        // freeing it. When the caller wants no result, that call frees the unused answer.
        answer = nullptr;
      }
    }
    SysFreeString(answer);
    return S_OK;
  }

  HRESULT CreateStdResponse(BSTR *meth, BSTR *request, BSTR *result) override {
    if (!meth || !request || !result) return E_POINTER;
    return Respond(BStrView(*meth), *request, result);
  }
  HRESULT DoGet(BSTR *request, BSTR *response) override {
    return Answer(u"using the GET method", request, response);
  }
  HRESULT DoPost(BSTR *request, BSTR *response) override {
    return Answer(u"calling the POST method", request, response);
  }
  HRESULT SimpleCall(BSTR *request, BSTR *response) override {
    return Answer(u"using URL invocation", request, response);
  }
  HRESULT SQLStatement(BSTR *, BSTR *) override { return S_OK; }

private:
  // Builds the response into a fresh string in *out; *out is untouched on failure.
  static HRESULT Respond(std::u16string_view meth, BSTR request, BSTR *out) {
    try {
      BSTR fresh = CreateStdResponseString(meth, BStrView(request));
      if (!fresh) return E_OUTOFMEMORY;
      *out = fresh;
      return S_OK;
    } catch (const EIntOverflow &) {
      // FailureText recognises this code and turns it back into the decoder's message, so the two
      // must stay in step.
      return DISP_E_OVERFLOW;
    } catch (const std::bad_alloc &) {
      return E_OUTOFMEMORY;
    }
  }

  // The response replaces *response only after the whole answer is built.
  static HRESULT Answer(std::u16string_view meth, BSTR *request, BSTR *response) {
    if (!request || !response) return E_POINTER;
    BSTR fresh = nullptr;
    HRESULT hr = Respond(meth, *request, &fresh);
    if (Failed(hr)) return hr;
    // Freeing comes last also because the caller may pass one and the same string as request and
    // response; the request has been read to its end by now.
    SysFreeString(*response);
    *response = fresh;
    return S_OK;
  }

  // Starts at 0, so whoever creates an object has to take the first reference.
  std::atomic<uint32_t> FRefs{0};
};

void RunStartUp() {
  StartServer();
}

} // namespace

void SetDebugUi(const TDebugUi &ui) {
  std::lock_guard<std::mutex> lock(gUiMutex);
  gUi = ui;
}

namespace {

void ShowDebugBoxes(std::u16string_view meth, std::u16string_view request) {
  if (!DebugMode.load(std::memory_order_acquire)) return;
  // A call waiting for its user holds nothing the others need.
  if (TDebugUi ui = CurrentUi(); ui.ShowMessage) {
    ui.ShowMessage(std::u16string(u"From Browser (Parameter 1):") + std::u16string(meth));
    ui.ShowMessage(std::u16string(u"From Browser (Parameter 2):") + std::u16string(request));
  }
}

// These two overloads let BuildResponse fill either kind of string. Only the BSTR can be null;
// std::u16string throws when memory runs out.
char16_t *Characters(std::u16string &text) {
  return text.data();
}
char16_t *Characters(BSTR text) {
  return text;
}

// The header block and the page, written by one pass into what MAKE(length)
// returns (a buffer of `length` characters, or nullptr when memory runs out).
template <typename TMake> auto BuildResponse(std::u16string_view request, TMake make) {
  // The thread's own lists: nothing else can decode between these steps.
  ParseFormFields(request);
  // Must follow the decode, as it measures the lists just filled. The page then starts 27
  // characters in, behind the header block.
  const size_t page = FieldPageLength();
  auto response = make(kHeaderBlock.size() + page);
  if (char16_t *out = Characters(response)) {
    std::memcpy(out, kHeaderBlock.data(), kHeaderBlock.size() * sizeof(char16_t));
    WriteFieldPage(out + kHeaderBlock.size(), page);
  }
  return response;
}

} // namespace

std::u16string CreateStdResponseText(std::u16string_view meth, std::u16string_view request) {
  ShowDebugBoxes(meth, request);
  return BuildResponse(request, [](size_t length) { return std::u16string(length, u'\0'); });
}

BSTR CreateStdResponseString(std::u16string_view meth, std::u16string_view request) {
  ShowDebugBoxes(meth, request);
  return BuildResponse(request, [](size_t length) -> BSTR {
    // Guards the narrowing cast: a length beyond 32 bits ends as E_OUTOFMEMORY and not as a
    // shortened string.
    return length > UINT32_MAX ? nullptr : BStrAllocate(static_cast<uint32_t>(length));
  });
}

HRESULT CreateRoutines(const IID &iid, void **object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  routines *created = new (std::nothrow) routines();
  if (!created) return E_OUTOFMEMORY;
  // This temporary reference keeps the object alive during the query. On success the count goes 1,
  // 2, 1 and the caller owns the rest; for an unknown iid it goes from 1 to 0 and Release deletes
  // the object.
  created->AddRef();
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

TServerModule &ServerModule() {
  // Built on first use, which C++ does once even when several threads arrive together.
  static TServerModule module(FieldhubTypeLib(), RoutinesClass(), &CreateRoutines, &RunStartUp);
  return module;
}

bool IsDebugCommandLine(std::string_view raw) {
  // Arguments are NUL-terminated; the first is the program name.
  size_t end = raw.find('\0');
  if (end == std::string_view::npos) return false;
  raw.remove_prefix(end + 1);
  // Drops just the terminator of the last argument. "host\0debug\0" leaves "debug" and matches,
  // while a further argument, even an empty one, leaves a NUL inside and does not.
  if (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
  // Joining the remaining arguments by spaces turns each NUL into a space.
  return raw == "debug";
}

void StartServerWithCommandLine(std::string_view raw) {
  DebugMode.store(false, std::memory_order_release);
  if (!IsDebugCommandLine(raw)) return;
  // Set before the window opens, so that a request run from there already shows its message boxes.
  DebugMode.store(true, std::memory_order_release);
  if (TDebugUi ui = CurrentUi(); ui.ShowDebugWindow) ui.ShowDebugWindow();
}

void StartServer() {
  // If the file cannot be opened, the text stays empty and debug mode stays off. Binary reading
  // keeps the NUL separators that the check depends on.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // The kernel bounds the file by the argument size limit.
  std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  StartServerWithCommandLine(raw);
}

} // namespace fieldhub
