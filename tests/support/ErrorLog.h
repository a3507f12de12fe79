// Collects what would go to the application's error box, for as long as it
// lives, so a test can check which messages a user would have seen.
#pragma once

#include "SysUtils.h"

#include <QStringList>

class TErrorLog {
public:
  TErrorLog() {
    FPrevious = SetExceptionReporter([this](TObject *, const String &m) { Messages << m; });
  }
  ~TErrorLog() { SetExceptionReporter(FPrevious); }
  TErrorLog(const TErrorLog &) = delete;
  TErrorLog &operator=(const TErrorLog &) = delete;

  QStringList Messages;

private:
  TExceptionReporter FPrevious;
};
