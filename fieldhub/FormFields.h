// The form-data decoder: turns one URL-encoded form submission into the
// process-wide lists of field names and values.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace fieldhub {

// The decoder's 16-bit counters overflowed: the request is too long for it
// (over 32,767 characters, or an escape, "=" or "&" carried the position to
// 32,767 or beyond). Callers see a failed call; nothing is answered.
class EIntOverflow : public std::overflow_error {
public:
  EIntOverflow();
};

// One of the two decoded lists: entry k (from 0) is the name or the value of
// pair k + 1. Both lists always have the same length, at least 1. The texts
// live in one buffer per thread shared by both lists and refilled by each
// decode on that thread, so a view is valid only until that thread's next
// ParseFormFields, and only on that thread.
class TFieldList {
public:
  size_t size() const;
  bool empty() const { return size() == 0; }
  std::u16string_view operator[](size_t k) const;
  std::u16string_view front() const { return (*this)[0]; }
  std::u16string_view back() const { return (*this)[size() - 1]; }

private:
  friend struct TFieldListAccess;
  constexpr explicit TFieldList(bool values) : FValues(values) {}
  bool FValues;
};

// The decoded pairs of the calling thread's latest ParseFormFields. Each
// thread has its own lists, so a host that calls from one thread sees the
// lists of its latest call, and calls on several threads at once need no lock;
// a thread never sees another thread's fields.
extern const TFieldList FieldNames;
extern const TFieldList FieldValues;

// Refills the calling thread's FieldNames/FieldValues from `request` (read
// only). One left-to-right pass with the decoder's own rules, odd ones
// included ("+" right after "=" or "&" stays "+", an escape right after "&" is
// not decoded, a later raw "=" in a value disappears, "%" consumes the next
// two characters whatever they are, escaped bytes map through Windows-1252).
// Throws EIntOverflow as described there; the lists then hold what the
// interrupted pass had put in them.
void ParseFormFields(std::u16string_view request);

// The character of one single-byte code `code` (0-255): Windows-1252, with the
// five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to the
// code point of the same number.
char16_t AnsiToChar(unsigned code);

} // namespace fieldhub
