// Storage of the decoded lists, shared by the decoder and the page builder.
#pragma once

#ifndef LP_BUILDING_FIELDHUB
#error "detail/ headers are internal to fieldhub; use its public headers"
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace fieldhub::detail {

// All decoded texts in one buffer, pair after pair, name before value:
// pair k (from 0) has its name in Text[Bounds[2k], Bounds[2k + 1]) and its
// value in Text[Bounds[2k + 1], Bounds[2k + 2]). The first Used entries of
// Bounds (2n + 1 of them) are the current ones. Both buffers only grow (their
// sizes are not what a decode filled), so a steady stream of requests decodes
// without allocating and without checking for room per pair.
struct TFieldStore {
  std::u16string Text;
  std::vector<uint32_t> Bounds{0, 0, 0};
  size_t Used = 3;

  size_t Count() const { return Used / 2; }
  size_t End() const { return Bounds[Used - 1]; }
};

// Each thread decodes into its own store: a call's decode and the page built
// from it never meet another thread's, so calls on different threads run at
// once without a lock, and a host that calls from one thread sees one set of
// lists as before. A thread's buffers are freed when it ends.
extern thread_local TFieldStore FieldStore;

} // namespace fieldhub::detail
