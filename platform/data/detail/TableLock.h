// The process-wide table of table files that this process has open, and the
// advisory lock each one holds against other processes.
//
// POSIX record locks (the ones SQLite takes) belong to the process and the
// file, not to a descriptor: closing any descriptor of a file drops every such
// lock the process holds on it. A second open of a table in the same process
// must therefore be refused before it opens the file at all, which is what
// this table is for: one entry per file (device and inode), looked up before
// any open(), holding the one descriptor that carries the process's flock(2).
// The descriptor is closed only when the last holder of the entry releases it,
// after its SQLite connection is gone.
#pragma once

#ifndef LP_BUILDING_DATA
#error "detail/ headers are internal to lp_data; use its public headers"
#endif

#include <string>

namespace lp::detail {

struct TTableLockEntry;

// A hold on one table file. Exclusive holds admit no other hold on the file,
// in this process or (through flock) any other; shared holds admit other
// shared ones. Moving transfers the hold; destruction releases it. Thread-safe.
class TTableLock {
public:
  TTableLock() = default;
  TTableLock(TTableLock &&other) noexcept;
  TTableLock &operator=(TTableLock &&other) noexcept;
  TTableLock(const TTableLock &) = delete;
  TTableLock &operator=(const TTableLock &) = delete;
  ~TTableLock();

  // Takes a hold on the file at `path`. Throws std::runtime_error with the
  // reason (no path in it) when the file cannot be opened, is not a regular
  // file, or is held by this or another process in a way that conflicts. A
  // refused call closes no descriptor of a file this process holds.
  static TTableLock Acquire(const std::string &path, bool exclusive);

  // The read-only descriptor of the file (for reading its header); valid while
  // the hold lasts. -1 for an empty hold.
  int Fd() const;
  // Drops the hold now (as destruction does).
  void Release();

private:
  explicit TTableLock(TTableLockEntry *entry) : FEntry(entry) {}
  TTableLockEntry *FEntry = nullptr;
};

} // namespace lp::detail
