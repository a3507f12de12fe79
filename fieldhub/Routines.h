// The request routines class `routines` with its default dual interface
// `_routines`, the standard response, the debug flag and the server's start-up.
#pragma once

#include "Interfaces.h"

#include <atomic>
#include <string>
#include <string_view>

namespace lp {
class TServerModule;
} // namespace lp
using namespace lp;

namespace fieldhub {

// On when the host process was started with the argument text "debug"; fixed
// by StartServer for the life of the process.
extern std::atomic<bool> DebugMode;

// What debug mode shows. The core has no user interface of its own: the
// library's debug window part (DebugWindow.h) installs these; with nothing
// installed debug mode shows nothing. Both may be called from any thread.
struct TDebugUi {
  // Shows a message box with `text` and returns only when the user closed it.
  void (*ShowMessage)(std::u16string_view text) = nullptr;
  // Shows the debug window `test`, not modal, and returns at once.
  void (*ShowDebugWindow)() = nullptr;
};
void SetDebugUi(const TDebugUi &ui);

// The standard response for `request`: in debug mode two message boxes first
// ("From Browser (Parameter 1):" + meth, "From Browser (Parameter 2):" +
// request); then the decode into the calling thread's lists and the page,
// behind the header block "Content-Type: text/html" CR LF CR LF. `meth`
// reaches only the box. Safe to call from any number of threads at once: no
// lock is taken outside debug mode, and a thread's lists are its own.
// Throws EIntOverflow (nothing is answered) or std::bad_alloc.
std::u16string CreateStdResponseText(std::u16string_view meth, std::u16string_view request);

// The same response as a new string the caller frees with SysFreeString,
// built straight into it (the path of every call); nullptr when memory runs
// out. Throws EIntOverflow.
BSTR CreateStdResponseString(std::u16string_view meth, std::u16string_view request);

// The default interface of `routines`: dual, so callable through this method
// table or by name through IDispatch. Every string is passed by reference and
// stays owned by the caller; a method that answers frees the old *response
// and stores a new string only when it succeeds. A failure returns
// DISP_E_OVERFLOW (request too long for the decoder), E_OUTOFMEMORY or
// E_POINTER and changes nothing.
class _routines : public IDispatch {
public:
  // *result receives a new string the caller frees (its old value is not
  // freed: an [out] parameter). meth and request are left unchanged.
  virtual HRESULT CreateStdResponse(BSTR *meth, BSTR *request, BSTR *result) = 0;
  virtual HRESULT DoGet(BSTR *request, BSTR *response) = 0;
  virtual HRESULT DoPost(BSTR *request, BSTR *response) = 0;
  virtual HRESULT SimpleCall(BSTR *request, BSTR *response) = 0;
  // Answers nothing: leaves *response exactly as passed. Cannot fail.
  virtual HRESULT SQLStatement(BSTR *request, BSTR *response) = 0;

protected:
  ~_routines() = default;
};

// Creates a `routines` object and stores its `iid` interface in *object; the
// class factory's create function. Objects hold no data of their own.
HRESULT CreateRoutines(const IID &iid, void **object);

// The module state of the library (objects alive, locks, start-up, factory).
TServerModule &ServerModule();

// True when the argument text of a raw command line (NUL-separated arguments
// as in /proc/self/cmdline, the program name first) equals "debug" exactly;
// the argument text is the arguments after the program name joined by spaces.
bool IsDebugCommandLine(std::string_view rawCommandLine);

// The start-up routine, run once before the first object is handed out: sets
// DebugMode from the host process's own command line (/proc/self/cmdline) and
// in debug mode shows the debug window.
void StartServer();

// StartServer with a given raw command line, for the library's tests.
void StartServerWithCommandLine(std::string_view rawCommandLine);

} // namespace fieldhub
