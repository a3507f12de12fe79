/*
 * Renders the calling thread's decoded form fields as an HTML page in two passes over the same
 * store: one adds up the exact length, the other writes into memory of that size. Both must agree
 * to the character, so a change to what one counts needs the same change in what the other writes.
 * No decode may run on the thread between them. The string versions wrap these two passes.
 */
#include "FieldPage.h"

#include "FormFields.h"
#include "detail/FieldStore.h"
#include "detail/Markup.h"

#include <cassert>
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

// Has no bounds check of its own and relies on the room counted by FieldPageLength.
inline char16_t *Put(char16_t *out, std::u16string_view text) {
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out + text.size();
}

} // namespace

size_t FieldPageLength() {
  const detail::TFieldStore &store = detail::FieldStore;
  const char16_t *text = store.Text.data();
  // The buffer keeps its size when a shorter request follows, so what lies beyond this end can be
  // stale and must not be counted. A pair a=b adds 14 characters: 2 of text, 2 of separator and 10
  // of line end.
  const size_t decoded = store.End();
  // One pass over all decoded text sizes the page exactly.
  return kPageHead.size() + kPageTail.size() +
         store.Count() * (kSeparator.size() + kLineEnd.size()) + decoded +
         detail::MarkupExtra(text, text + decoded);
}

char16_t *WriteFieldPage(char16_t *p, size_t length) {
  const detail::TFieldStore &store = detail::FieldStore;
  const char16_t *text = store.Text.data();
  const char16_t *const pageEnd = p + length, *const textEnd = text + store.Text.size();
  // Every field is followed by at least " < BR > " CR LF and the last lines,
  // which is the room CopyEscaped may write past a field.
  static_assert(kLineEnd.size() + kPageTail.size() >= detail::kWriteSlack);
  p = Put(p, kPageHead);
  // Neighbours share a bound, hence the step of 2 per pair: a=b&c=d is stored as "abcd" with
  // bounds 0, 1, 2, 3, 4.
  const uint32_t *bounds = store.Bounds.data();
  for (size_t k = 0, n = store.Count(); k < n; ++k, bounds += 2) {
    p = detail::CopyEscaped(p, pageEnd, text + bounds[0], text + bounds[1], textEnd);
    p = Put(p, kSeparator);
    p = detail::CopyEscaped(p, pageEnd, text + bounds[1], text + bounds[2], textEnd);
    p = Put(p, kLineEnd);
  }
  p = Put(p, kPageTail);
  assert(p == pageEnd);
  return p;
}

void AppendFieldPage(std::u16string &out) {
  // The start is kept as an offset because the resize may move the buffer.
  const size_t length = FieldPageLength(), start = out.size();
  out.resize(start + length);
  WriteFieldPage(out.data() + start, length);
}

std::u16string BuildFieldPage() {
  std::u16string page;
  AppendFieldPage(page);
  return page;
}

} // namespace fieldhub
