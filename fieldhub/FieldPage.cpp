#include "FieldPage.h"

#include "FormFields.h"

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

// Entity of each character that needs one; empty for the rest. Indexed by
// the character when below 0x80.
struct TEscapes {
  std::u16string_view Entity[0x80];
  constexpr TEscapes() : Entity{} {
    Entity[u'&'] = u"&amp;";
    Entity[u'<'] = u"&lt;";
    Entity[u'>'] = u"&gt;";
    Entity[u'"'] = u"&quot;";
    Entity[u'\''] = u"&#39;";
  }
};
constexpr TEscapes kEscapes;

inline bool NeedsEscape(char16_t c) {
  return c < 0x80 && !kEscapes.Entity[c].empty();
}

size_t EscapedLength(const std::u16string &text) {
  size_t length = text.size();
  for (char16_t c : text)
    if (NeedsEscape(c)) length += kEscapes.Entity[c].size() - 1;
  return length;
}

inline char16_t *Put(char16_t *out, std::u16string_view text) {
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  return out + text.size();
}

// Copies runs of plain characters whole; only the five special ones stop it.
char16_t *PutEscaped(char16_t *out, const std::u16string &text) {
  const char16_t *p = text.data(), *end = p + text.size(), *run = p;
  for (; p < end; ++p) {
    if (!NeedsEscape(*p)) continue;
    out = Put(out, std::u16string_view(run, static_cast<size_t>(p - run)));
    out = Put(out, kEscapes.Entity[*p]);
    run = p + 1;
  }
  return Put(out, std::u16string_view(run, static_cast<size_t>(end - run)));
}

} // namespace

void AppendFieldPage(std::u16string &out) {
  const size_t n = FieldNames.size();
  size_t length = kPageHead.size() + kPageTail.size() + n * (kSeparator.size() + kLineEnd.size());
  for (size_t k = 0; k < n; ++k)
    length += EscapedLength(FieldNames[k]) + EscapedLength(FieldValues[k]);
  const size_t start = out.size();
  out.resize(start + length);
  char16_t *p = out.data() + start;
  p = Put(p, kPageHead);
  for (size_t k = 0; k < n; ++k) {
    p = PutEscaped(p, FieldNames[k]);
    p = Put(p, kSeparator);
    p = PutEscaped(p, FieldValues[k]);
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
