// The bridge's TInvoker over the automation object model: objects are created
// by programmatic identifier from the registry (only registered libraries are
// ever loaded) and called by name with two strings by reference.
#pragma once

#include "Invoker.h"

namespace bridge {

// Each thread keeps one object per programmatic identifier for its whole life
// and releases it when the thread ends: creating an object means reading the
// registry files, which would cost more than the call itself, and an object
// that never leaves its thread needs no locking of its own. Classes whose
// objects hold per-call state must not rely on a fresh object per call.
// Stateless itself; any number of instances may exist.
class TAutomationInvoker final : public TInvoker {
public:
  // A method qualifies when it is a plain method taking exactly two strings
  // and returning nothing.
  TCallResult Resolve(std::string_view progId, std::string_view method) override;
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &request,
                   std::u16string &response) override;
};

} // namespace bridge
