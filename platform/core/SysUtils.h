// Exceptions, the hook that reports an exception leaving an event handler
// and string/integer conversion. The date functions are declared in
// DateUtils.h, included here so that every unit that includes SysUtils.h has
// them as well.
#pragma once

#include "HeaderBegin.h"

#include "DateUtils.h"
#include "System.h"

#include <QByteArray>
#include <exception>
#include <functional>

namespace lp {

class TObject;

// Base of every error the layer and the programs raise. Carries the message
// shown to the user; what() gives it as UTF-8.
class Exception : public std::exception {
public:
  explicit Exception(const String &Msg);
  const String &Message() const { return FMessage; }
  const char *what() const noexcept override { return FUtf8.constData(); }

private:
  String FMessage;
  QByteArray FUtf8;
};

// The silent error: it ends the handler it leaves like any error, but
// HandleException reports nothing, so an operation the user chose to call off
// (a post the user went back from) ends without a box.
class EAbort : public Exception {
public:
  EAbort();
};
// Throws EAbort.
[[noreturn]] void Abort();

// A text that does not convert (StrToInt), an invalid date (EncodeDate).
class EConvertError : public Exception {
public:
  using Exception::Exception;
};
// An index outside a list.
class EListError : public Exception {
public:
  using Exception::Exception;
};
// A bad component name or duplicate name.
class EComponentError : public Exception {
public:
  using Exception::Exception;
};
// An operation not allowed in the object's state (focusing a hidden control,
// showing a visible form modally, ...).
class EInvalidOperation : public Exception {
public:
  using Exception::Exception;
};
// An object is not of the class a cast requires; the message is "Invalid
// class typecast".
class EInvalidCast : public Exception {
public:
  using Exception::Exception;
};

// Reports an exception that left an event handler. The application installs
// one that shows its standard error box; the default writes the message to
// standard error. Sender is the object whose handler failed (may be null).
// E is the exception raised itself, so a reporter can tell its kinds apart
// (dynamic_cast); anything not derived from Exception arrives as a plain
// Exception with its text. E lives only during the call.
using TExceptionReporter = std::function<void(TObject *Sender, const Exception &E)>;

// Replaces the reporter; an empty function restores the default. Returns the
// previous one so tests can put it back.
TExceptionReporter SetExceptionReporter(TExceptionReporter Reporter);

// To be called inside a catch block at an event boundary: reports the
// exception being handled (any type; a non-Exception gets a generic message)
// and returns; EAbort is not reported. Never throws.
void HandleException(TObject *Sender) noexcept;

// Runs f; an exception leaving it is reported by HandleException and goes no
// further. Every place where Qt calls into our code (events, signals, timers)
// goes through this, because an exception must never unwind through Qt.
template <class F> void CallGuarded(TObject *Sender, F &&f) noexcept {
  try {
    f();
  } catch (...) {
    HandleException(Sender);
  }
}

// String to integer conversion: optional leading blanks, then
// either an optional '+' or '-' and decimal digits, or '$' and one to eight
// hexadecimal digits (either case, no sign, taken as a 32-bit pattern).
// Nothing may follow the digits; a decimal value must lie in the signed
// 32-bit range. Anything else, the empty text included, throws EConvertError
// "'%s' is not a valid integer value" with S in place of %s.
int StrToInt(const String &S);
// As StrToInt, but returns Default instead of throwing.
int StrToIntDef(const String &S, int Default);
// As StrToInt, but reports success instead of throwing; Value is untouched
// on failure.
bool TryStrToInt(const String &S, int &Value);
// Decimal text of Value, '-' for negatives, no leading zeros.
String IntToStr(int Value);

} // namespace lp

#include "HeaderEnd.h"
