// Length-prefixed UTF-16 strings, the one string type that crosses the
// automation boundary. A BSTR points at the first character; the 32-bit byte
// length sits just before it and a NUL code unit just after the last one, so
// the text may itself hold NULs. A null BSTR is the empty string.
//
// Ownership: whoever allocates a BSTR frees it with SysFreeString. A string
// passed by reference (BSTR*) stays owned by the caller; a callee that replaces
// it frees the old one and stores a new one the caller then owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lp {

using OLECHAR = char16_t;
using BSTR = OLECHAR *;

// Copies the NUL-terminated text (nullptr: the empty string). Returns nullptr
// when memory runs out.
BSTR SysAllocString(const OLECHAR *text);

// Copies `length` code units from `text` (which may hold NULs); with text ==
// nullptr the string is zero-filled. Returns nullptr when memory runs out or the
// length cannot be represented (over 0x7FFFFFFE code units).
BSTR SysAllocStringLen(const OLECHAR *text, uint32_t length);

// A string of `length` code units whose characters are not set: the caller
// writes every one before the string is read (for text built in place,
// without first filling it). The NUL after them is set. Returns nullptr when
// memory runs out or the length cannot be represented.
BSTR BStrAllocate(uint32_t length);

// Replaces *target with a copy of text[0, length) and frees the old string.
// Returns false (and leaves *target as it was) when memory runs out or
// target is null. `text` may point into *target.
bool SysReAllocStringLen(BSTR *target, const OLECHAR *text, uint32_t length);

// Frees a string from this layer's allocators; nullptr is ignored.
void SysFreeString(BSTR text);

// Length in code units, from the prefix; 0 for nullptr.
uint32_t SysStringLen(BSTR text);

// A view of the whole string, NULs included; valid while the BSTR lives.
std::u16string_view BStrView(BSTR text);

// Allocates a BSTR holding `text`; nullptr when memory runs out.
BSTR BStrFrom(std::u16string_view text);

// Owns one BSTR and frees it when it goes out of scope. Use &Ref() wherever a
// BSTR* by-reference argument is wanted.
class TBStr {
public:
  TBStr() = default;
  explicit TBStr(std::u16string_view text) : FText(BStrFrom(text)) {}
  TBStr(const TBStr &) = delete;
  TBStr &operator=(const TBStr &) = delete;
  TBStr(TBStr &&other) noexcept : FText(other.Detach()) {}
  TBStr &operator=(TBStr &&other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  ~TBStr() { SysFreeString(FText); }

  // The raw string (still owned here).
  BSTR Get() const { return FText; }
  // The slot itself, for by-reference arguments.
  BSTR &Ref() { return FText; }
  std::u16string_view View() const { return BStrView(FText); }
  // Gives up ownership.
  BSTR Detach() {
    BSTR text = FText;
    FText = nullptr;
    return text;
  }
  // Frees the current string and takes ownership of `text`.
  void Reset(BSTR text = nullptr) {
    if (text != FText) SysFreeString(FText);
    FText = text;
  }

private:
  BSTR FText = nullptr;
};

// UTF-8 to UTF-16. Returns false on any invalid sequence (overlong forms,
// surrogates, values past U+10FFFF, truncated sequences); *out is then
// unspecified. NUL bytes are ordinary characters.
bool Utf8ToUtf16(std::string_view text, std::u16string *out);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD, so the result is always
// valid UTF-8 and the conversion never fails.
std::string Utf16ToUtf8(std::u16string_view text);

// The same conversion appended to OUT, for callers that put text in front (a
// response head) or convert on a hot path: runs of ASCII are copied without
// per-character growth. Never fails (std::bad_alloc aside).
void AppendUtf8(std::u16string_view text, std::string &out);

} // namespace lp
