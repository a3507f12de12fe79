// A variable set for the life of a scope.
#pragma once

#include "HeaderBegin.h"

#include <utility>

namespace lp {

// Sets Variable to Value and gives it back the value it had when the guard
// ends, whether the scope is left by return or by an exception. Guard flags
// ("the text is being set from the field") use it, so that a throw can never
// leave such a flag raised. The variable must outlive the guard; nested guards
// on one variable restore in reverse order, as scopes end.
template <class T> class TScopedValue {
public:
  TScopedValue(T &Variable, T Value) : FVariable(Variable), FSaved(std::move(Variable)) {
    FVariable = std::move(Value);
  }
  ~TScopedValue() { FVariable = std::move(FSaved); }
  TScopedValue(const TScopedValue &) = delete;
  TScopedValue &operator=(const TScopedValue &) = delete;

private:
  T &FVariable;
  T FSaved;
};

} // namespace lp

#include "HeaderEnd.h"
