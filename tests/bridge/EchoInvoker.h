// A scripted class for the tests that drive a front: "demo.echo" answers
// each call with its request as a plain-text body; any other class is not
// registered.
#pragma once

#include "Invoker.h"

#include <string>
#include <string_view>

namespace bridge {

class TEchoInvoker final : public TInvoker {
public:
  TCallResult Resolve(std::string_view progId, std::string_view) override {
    if (progId != "demo.echo") return {TCallStatus::csUnknownProgId, "No class."};
    return {};
  }
  TCallResult Call(std::string_view progId, std::string_view method, std::u16string &request,
                   std::u16string &response) override {
    TCallResult result = Resolve(progId, method);
    if (result.Status == TCallStatus::csOk)
      response = u"Content-Type: text/plain\r\n\r\n" + request;
    return result;
  }
};

} // namespace bridge
