// libFuzzer target: the form-data decoder and the page built from its lists.
// Checks what must hold for every request: at least one pair, lists of equal
// length, never more decoded text than request text, overflow exactly where
// the 16-bit position can reach its limit, and a page whose only markup is its
// own (every decoded "<" is escaped). The fast decoder and page are also
// compared with a plain one-character-at-a-time model of the same rules.
// AddressSanitizer catches any read past the request, which lives in a buffer
// of exactly its size; the decoder's buffer is made afresh for each input and
// the page is also written into a buffer of exactly its length, so the fast
// paths' reads and writes past a field (the slack the page builder is
// allowed) are checked at every length, and the builder's own checks of that
// slack (assertions) are compiled in.
#include "ExpectedPage.h"
#include "FieldPage.h"
#include "FormFields.h"
#include "detail/FieldStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

size_t Count(std::u16string_view text, std::u16string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The decoder's rules written as plainly as possible: positions from 1, the
// position a 16-bit counter, the lists grown entry by entry.
struct TModel {
  std::vector<std::u16string> Names{u""}, Values{u""};
  bool Overflowed = false;
};

TModel DecodeModel(std::u16string_view r) {
  TModel m;
  if (r.size() > 32767) {
    m.Overflowed = true;
    return m;
  }
  const int count = static_cast<int>(r.size());
  auto at = [&](int pos) -> int { return pos >= 1 && pos <= count ? r[pos - 1] : -1; };
  auto advance = [&](int &i, int by) {
    i += by;
    return i <= 32767;
  };
  int i = 1, a = 1;
  bool value = false;
  while (i <= count) {
    const char16_t c = r[i - 1];
    int p = -1; // the piece: one character, or none
    if (c == u'%') {
      unsigned code = 0;
      for (int k = 1; k <= 2; ++k) {
        const int h = at(i + k);
        if (h < 0) break;
        if (h == u' ' || h == u'\t' || h == u'\n') continue;
        int d = -1;
        if (h >= u'0' && h <= u'9') d = h - u'0';
        if (h >= u'A' && h <= u'F') d = h - u'A' + 10;
        if (h >= u'a' && h <= u'f') d = h - u'a' + 10;
        if (d < 0) break;
        code = code * 16 + static_cast<unsigned>(d);
      }
      p = fieldhub::AnsiToChar(code);
      if (!advance(i, 2)) return m.Overflowed = true, m;
    } else if (c == u'+') {
      p = u' ';
    } else {
      p = c;
    }
    if (c == u'=') {
      if (!advance(i, 1)) return m.Overflowed = true, m;
      const int d = at(i);
      if (d == u'&') {
        --i;
        p = -1;
      } else if (d == u'%') {
        --i;
        p = -1;
        value = true;
      } else {
        p = d;
        value = true;
      }
    }
    if (c == u'&') {
      m.Names.emplace_back();
      m.Values.emplace_back();
      if (!advance(i, 1)) return m.Overflowed = true, m;
      ++a;
      value = false;
      p = at(i);
    }
    if (p >= 0) (value ? m.Values : m.Names)[a - 1] += static_cast<char16_t>(p);
    if (!advance(i, 1)) return m.Overflowed = true, m;
  }
  return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the rest becomes UTF-16: one byte per
  // character (reaches the decoder's ASCII rules quickly) or two; and whether
  // plain characters in front move the input against the 16-bit limit.
  const bool wide = data[0] & 1;
  const bool nearLimit = (data[0] & 0x0E) == 0x0E; // one input in eight: they are slow
  const size_t limitEnd = 32760 + (data[0] >> 4);  // 32,760 to 32,775 characters
  ++data, --size;
  const size_t payload = wide ? size / 2 : size;
  const size_t pad = nearLimit && payload < limitEnd ? limitEnd - payload : 0;
  const size_t length = pad + payload;
  auto text = std::make_unique<char16_t[]>(length ? length : 1);
  for (size_t k = 0; k < pad; ++k) text[k] = u'x';
  for (size_t k = 0; k < payload; ++k)
    text[pad + k] = wide ? static_cast<char16_t>(data[2 * k] | (data[2 * k + 1] << 8)) : data[k];
  const std::u16string_view request(text.get(), length);

  // A fresh decoder buffer, sized for this request alone.
  std::u16string().swap(fieldhub::detail::FieldStore.Text);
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

  const TModel model = DecodeModel(request);
  Check(model.Overflowed == overflowed);
  Check(model.Names.size() == names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    Check(model.Names[k] == names[k]);
    Check(model.Values[k] == values[k]);
  }
  if (length <= 32764) Check(!overflowed);
  if (length >= 32767) Check(overflowed);
  if (overflowed) return 0;

  size_t decoded = 0, separators = 0;
  for (size_t k = 0; k < names.size(); ++k) decoded += names[k].size() + values[k].size();
  for (char16_t c : request) separators += c == u'&';
  Check(decoded <= length);
  Check(names.size() <= separators + 1);

  const std::u16string page = fieldhub::BuildFieldPage();
  Check(page.size() >= kPageHead.size() + kPageTail.size());
  Check(std::u16string_view(page).substr(0, kPageHead.size()) == kPageHead);
  Check(std::u16string_view(page).substr(page.size() - kPageTail.size()) == kPageTail);
  Check(Count(page, kFieldLineEnd) == names.size());
  Check(Count(page, u"<") == 12 + names.size());

  std::u16string lines;
  for (size_t k = 0; k < names.size(); ++k)
    lines += EscapedText(names[k]) + u": " + EscapedText(values[k]) + std::u16string(kFieldLineEnd);
  const std::u16string expected = ExpectedPage(lines);
  Check(page == expected);

  const size_t pageLength = fieldhub::FieldPageLength();
  Check(pageLength == page.size());
  auto exact = std::make_unique<char16_t[]>(pageLength);
  Check(fieldhub::WriteFieldPage(exact.get(), pageLength) == exact.get() + pageLength);
  Check(std::u16string_view(exact.get(), pageLength) == page);
  return 0;
}
