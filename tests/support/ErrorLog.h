// Collects what would go to the application's error box, for as long as it
// lives, so a test can check which messages a user would have seen and which
// object each was reported for.
#pragma once

#include "SysUtils.h"

#include <QStringList>

#include <vector>

using namespace lp;

class TErrorLog {
public:
  TErrorLog() {
    FPrevious = SetExceptionReporter([this](TObject *sender, const Exception &e) {
      Messages << e.Message();
      Senders.push_back(sender);
    });
  }
  ~TErrorLog() { SetExceptionReporter(FPrevious); }
  TErrorLog(const TErrorLog &) = delete;
  TErrorLog &operator=(const TErrorLog &) = delete;

  QStringList Messages;
  std::vector<TObject *> Senders; // one per message, in the same order

private:
  TExceptionReporter FPrevious;
};
