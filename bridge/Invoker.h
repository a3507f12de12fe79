// The one thing the bridge needs from an automation layer: call a method of a
// registered class by name with a request and a response string passed by
// reference. The HTTP and FastCGI fronts and the command line talk only to
// this interface, so they are tested without loading a library.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

enum class TCallStatus {
  csOk,            // the call ran; the response holds what the method left in it
  csUnknownProgId, // no class is registered under the programmatic identifier
  csUnknownMethod, // the class has no method of that name taking two strings
  csFailed         // the class could not be created, or the method failed
};

struct TCallResult {
  TCallStatus Status = TCallStatus::csOk;
  // For every status but csOk: one short English sentence for people (no
  // trailing line break), e.g. "Arithmetic overflow." or "No class is
  // registered as x.y.".
  std::string Message;
};

class TInvoker {
public:
  virtual ~TInvoker() = default;

  // Checks, without calling anything, whether PROGID names a registered class
  // with a method METHOD that takes a request and a response string. Returns
  // csOk, csUnknownProgId, csUnknownMethod or csFailed (a registry entry or
  // library that cannot be used). Safe to call from many threads at once.
  virtual TCallResult Resolve(std::string_view progId, std::string_view method) = 0;

  // Creates (or reuses) an object of PROGID's class and calls METHOD with
  // REQUEST and RESPONSE by reference, in that order. On csOk RESPONSE holds
  // what the method left there; on any other status RESPONSE is unchanged.
  // Safe to call from many threads at once: an object is never used by two
  // threads at the same time.
  virtual TCallResult Call(std::string_view progId, std::string_view method,
                           std::u16string &request, std::u16string &response) = 0;
};

} // namespace bridge
