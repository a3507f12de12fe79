// The errors of the data-access layer.
#pragma once

#include "HeaderBegin.h"

#include "SysUtils.h"

namespace lp {

// A failure that the dataset layer reports itself: a closed dataset, a read-only
// dataset, a required field, a value out of range, a field not found. The message
// is the user-facing text.
class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

// A failure reported by the engine (a table that cannot be opened, a refused
// write). The message is the engine's own text and names the table.
class EDBEngineError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

} // namespace lp

#include "HeaderEnd.h"
