/*
 * Reports exceptions caught at event boundaries and converts between text and 32-bit integers.
 * HandleException sorts the exception in flight by type, and Report passes it to the one reporter
 * shared by the process or, when none is set, to standard error. StrToInt and StrToIntDef leave
 * the parsing to TryStrToInt and differ in how they answer a failure.
 */
#include "SysUtils.h"

#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace lp {

// The UTF-8 copy is a member because what() returns a pointer into it.
Exception::Exception(const String &Msg) : FMessage(Msg), FUtf8(Msg.toUtf8()) {}

namespace {
// Built on first use, so it is ready even during static initialization; it starts empty, which
// selects DefaultReport.
TExceptionReporter &CurrentReporter() {
  static TExceptionReporter reporter;
  return reporter;
}

void DefaultReport(const String &message) {
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
} // namespace

TExceptionReporter SetExceptionReporter(TExceptionReporter Reporter) {
  TExceptionReporter old = std::move(CurrentReporter());
  CurrentReporter() = std::move(Reporter);
  return old;
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

void Abort() {
  throw EAbort();
}
namespace {
// HandleException is noexcept, so an exception escaping from a reporter would end the program;
// hence the catch-all.
void Report(TObject *Sender, const Exception &E) {
  try {
    if (CurrentReporter())
      CurrentReporter()(Sender, E);
    else
      DefaultReport(E.Message());
  } catch (...) {
    // A reporter that fails has nowhere left to report to; say it plainly.
    DefaultReport(E.Message());
  }
}
} // namespace

void HandleException(TObject *Sender) noexcept {
  try {
    // Rethrows the exception being handled to find its type; with none active this terminates the
    // program. The first matching handler wins, so the derived classes come before their bases.
    throw;
  } catch (const EAbort &) {
    return;
  } catch (const Exception &e) {
    Report(Sender, e);
  } catch (const std::exception &e) {
    Report(Sender, Exception(String::fromLocal8Bit(e.what())));
  } catch (...) {
    Report(Sender, Exception(QStringLiteral("Unknown error")));
  }
}

namespace {
int HexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}
} // namespace

bool TryStrToInt(const String &S, int &Value) {
  int i = 0;
  const int n = static_cast<int>(S.size());
  while (i < n && S[i] == u' ') ++i;
  if (i == n) return false;
  if (S[i] == u'$') {
    ++i;
    const int first = i;
    std::uint32_t bits = 0;
    for (; i < n; ++i) {
      const int h = HexValue(S[i]);
      // Leading zeros count towards the eight digits.
      if (h < 0 || i - first == 8) return false;
      bits = (bits << 4) | static_cast<std::uint32_t>(h);
    }
    if (i == first) return false;
    // The bits are kept as they are: "$FFFFFFFF" gives -1.
    Value = static_cast<int>(bits);
    return true;
  }
  bool negative = false;
  if (S[i] == u'+' || S[i] == u'-') {
    negative = S[i] == u'-';
    ++i;
  }
  if (i == n) return false;
  std::int64_t magnitude = 0;
  // The negative side reaches one further: 2147483648 passes after '-' but not without it.
  // Checking after each digit also keeps magnitude far from overflowing 64 bits.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  for (; i < n; ++i) {
    const QChar c = S[i];
    if (c < u'0' || c > u'9') return false;
    magnitude = magnitude * 10 + (c.unicode() - u'0');
    if (magnitude > limit) return false;
  }
  Value = static_cast<int>(negative ? -magnitude : magnitude);
  return true;
}

int StrToInt(const String &S) {
  int value = 0;
  if (!TryStrToInt(S, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
  return value;
}

int StrToIntDef(const String &S, int Default) {
  int value = 0;
  return TryStrToInt(S, value) ? value : Default;
}

String IntToStr(int Value) {
  return String::number(Value);
}

} // namespace lp
