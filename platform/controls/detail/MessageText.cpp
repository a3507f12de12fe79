/*
 * Converts a copy's line breaks, pairs before lone returns, so CR LF gives one break, not two.
 */
#include "detail/MessageText.h"

namespace lp::detail {

String MessageText(const String &Text) {
  String shown = Text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

} // namespace lp::detail
