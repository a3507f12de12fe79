// Storage of the decoded lists, shared by the decoder and the page builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fieldhub::detail {

// All decoded texts in one buffer, pair after pair, name before value:
// pair k (from 0) has its name in Text[Bounds[2k], Bounds[2k + 1]) and its
// value in Text[Bounds[2k + 1], Bounds[2k + 2]). Bounds has 2n + 1 entries.
// Text only grows (its size is not the decoded length: Bounds.back() is), so a
// steady stream of requests decodes without allocating.
struct TFieldStore {
  std::u16string Text;
  std::vector<uint32_t> Bounds{0, 0, 0};

  size_t Count() const { return Bounds.size() / 2; }
  size_t End() const { return Bounds.back(); }
};

extern TFieldStore FieldStore;

} // namespace fieldhub::detail
