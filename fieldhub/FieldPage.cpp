#include "FieldPage.h"

#include "FormFields.h"
#include "detail/FieldStore.h"
#include "detail/Markup.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace fieldhub {

namespace {

constexpr std::u16string_view kPageHead = u"<HTML>\r\n"
                                          u"<HEADER>\r\n"
                                          u"<TITLE>Form Field Parser</TITLE>\r\n"
                                          u"</HEADER>\r\n"
                                          u"<BODY BACKGROUND=\"yellow5.gif\">\r\n"
                                          u"<IMG SRC=\"/images/logo.jpg\">\r\n"
                                          u"<H1>Processed By </H1>\r\n"
                                          u"<P>\r\n";
constexpr std::u16string_view kSeparator = u": ";
constexpr std::u16string_view kLineEnd = u" < BR > \r\n";
constexpr std::u16string_view kPageTail = u"</BODY>\r\n</HTML>";

inline char16_t *Put(char16_t *out, std::u16string_view text) {
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out + text.size();
}

} // namespace

void AppendFieldPage(std::u16string &out) {
  const detail::TFieldStore &store = detail::FieldStore;
  const char16_t *text = store.Text.data();
  const size_t n = store.Count(), decoded = store.End();
  // One pass over all decoded text sizes the page exactly.
  const size_t extra = detail::MarkupExtra(text, text + decoded);
  const size_t length = kPageHead.size() + kPageTail.size() +
                        n * (kSeparator.size() + kLineEnd.size()) + decoded + extra;
  const size_t start = out.size();
  // Every field is followed by at least " < BR > " CR LF and the last lines.
  static_assert(kLineEnd.size() + kPageTail.size() >= detail::kWriteSlack);
  out.resize(start + length);
  char16_t *p = out.data() + start;
  p = Put(p, kPageHead);
  const uint32_t *bounds = store.Bounds.data();
  for (size_t k = 0; k < n; ++k, bounds += 2) {
    p = detail::CopyEscaped(p, text + bounds[0], text + bounds[1]);
    p = Put(p, kSeparator);
    p = detail::CopyEscaped(p, text + bounds[1], text + bounds[2]);
    p = Put(p, kLineEnd);
  }
  Put(p, kPageTail);
}

std::u16string BuildFieldPage() {
  std::u16string page;
  AppendFieldPage(page);
  return page;
}

} // namespace fieldhub
