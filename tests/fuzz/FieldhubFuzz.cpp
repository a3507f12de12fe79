// libFuzzer target: the form-data decoder and the page built from its lists.
// Checks what must hold for every request: at least one pair, lists of equal
// length, never more decoded text than request text, overflow exactly where
// the 16-bit position can reach its limit, and a page whose only markup is its
// own (every decoded "<" is escaped). AddressSanitizer catches any read past
// the request, which lives in a buffer of exactly its size.
#include "FieldPage.h"
#include "FormFields.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr std::u16string_view kHead = u"<HTML>\r\n<HEADER>\r\n<TITLE>Form Field Parser</TITLE>\r\n"
                                      u"</HEADER>\r\n<BODY BACKGROUND=\"yellow5.gif\">\r\n"
                                      u"<IMG SRC=\"/images/logo.jpg\">\r\n<H1>Processed By </H1>\r\n"
                                      u"<P>\r\n";
constexpr std::u16string_view kTail = u"</BODY>\r\n</HTML>";
constexpr std::u16string_view kLineEnd = u" < BR > \r\n";

void Check(bool condition) {
  if (!condition) std::abort();
}

size_t Count(std::u16string_view text, std::u16string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest becomes UTF-16: one byte per
  // character (reaches the decoder's ASCII rules quickly) or two.
  const bool wide = data[0] & 1;
  ++data, --size;
  const size_t length = wide ? size / 2 : size;
  auto text = std::make_unique<char16_t[]>(length ? length : 1);
  for (size_t k = 0; k < length; ++k)
    text[k] = wide ? static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8)) : data[k];
  const std::u16string_view request(text.get(), length);

  bool overflowed = false;
  try {
    fieldhub::ParseFormFields(request);
  } catch (const fieldhub::EIntOverflow &) {
    overflowed = true;
  }
  const auto &names = fieldhub::FieldNames;
  const auto &values = fieldhub::FieldValues;
  Check(!names.empty());
  Check(names.size() == values.size());
  if (length <= 32764) Check(!overflowed);
  if (length >= 32767) Check(overflowed);
  if (overflowed) return 0;

  size_t decoded = 0, separators = 0;
  for (size_t k = 0; k < names.size(); ++k) decoded += names[k].size() + values[k].size();
  for (char16_t c : request) separators += c == u'&';
  Check(decoded <= length);
  Check(names.size() <= separators + 1);

  const std::u16string page = fieldhub::BuildFieldPage();
  Check(page.size() >= kHead.size() + kTail.size());
  Check(std::u16string_view(page).substr(0, kHead.size()) == kHead);
  Check(std::u16string_view(page).substr(page.size() - kTail.size()) == kTail);
  Check(Count(page, kLineEnd) == names.size());
  Check(Count(page, u"<") == 12 + names.size());
  return 0;
}
