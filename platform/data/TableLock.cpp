#include "detail/TableLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lp::detail {

struct TTableLockEntry {
  dev_t Device = 0;
  ino_t Inode = 0;
  int Fd = -1;
  bool Exclusive = false;
  int Holders = 0;
  // Descriptors opened while the file was already held here (the path was
  // replaced between the look-up and the open): closing them early would drop
  // the holders' locks, so they live as long as the entry.
  std::vector<int> Parked;
};

namespace {

using TKey = std::pair<dev_t, ino_t>;

std::mutex &Mutex() {
  static std::mutex mutex;
  return mutex;
}

// Entries live until their last holder goes; never destroyed at exit, so a
// table still open in a static object's destructor finds its entry.
std::map<TKey, TTableLockEntry *> &Entries() {
  static auto *entries = new std::map<TKey, TTableLockEntry *>;
  return *entries;
}

const char *kInUse = "the table is in use by another program; it can be opened only once at a time";

[[noreturn]] void Refuse(const std::string &why) {
  throw std::runtime_error(why);
}

void CheckRegular(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) Refuse("this is a directory, not a table file");
  if (!S_ISREG(st.st_mode)) Refuse("this is not a regular file, so it cannot be a table file");
}

// Joins a hold to an entry of this process, or refuses it. Mutex held.
TTableLockEntry *Join(TTableLockEntry *entry, bool exclusive) {
  if (exclusive || entry->Exclusive) Refuse(kInUse);
  ++entry->Holders;
  return entry;
}

} // namespace

TTableLock TTableLock::Acquire(const std::string &path, bool exclusive) {
  std::lock_guard<std::mutex> guard(Mutex());
  // The look-up comes before any open(): a file this process holds is never
  // opened a second time, so no descriptor of it is ever closed early.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    Refuse(std::string("cannot open the file: ") + std::strerror(errno));
  CheckRegular(st);
  auto found = Entries().find({st.st_dev, st.st_ino});
  if (found != Entries().end()) return TTableLock(Join(found->second, exclusive));

  // O_NONBLOCK: a named pipe put in the file's place must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Refuse(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    int error = errno;
    ::close(fd);
    Refuse(std::string("cannot open the file: ") + std::strerror(error));
  }
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    // The path now names another file; if this process holds that one, the
    // new descriptor must stay open as long as the holders do.
    found = Entries().find({opened.st_dev, opened.st_ino});
    if (found != Entries().end()) {
      found->second->Parked.push_back(fd);
      return TTableLock(Join(found->second, exclusive));
    }
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    CheckRegular(opened);
  }
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd); // no holder in this process: no lock of ours rides on the file
    if (error == EWOULDBLOCK) Refuse(kInUse);
    Refuse(std::string("cannot lock the file: ") + std::strerror(error));
  }
  auto *entry = new TTableLockEntry;
  entry->Device = opened.st_dev;
  entry->Inode = opened.st_ino;
  entry->Fd = fd;
  entry->Exclusive = exclusive;
  entry->Holders = 1;
  Entries()[{entry->Device, entry->Inode}] = entry;
  return TTableLock(entry);
}

TTableLock::TTableLock(TTableLock &&other) noexcept
    : FEntry(std::exchange(other.FEntry, nullptr)) {}

TTableLock &TTableLock::operator=(TTableLock &&other) noexcept {
  if (this != &other) {
    Release();
    FEntry = std::exchange(other.FEntry, nullptr);
  }
  return *this;
}

TTableLock::~TTableLock() {
  Release();
}

int TTableLock::Fd() const {
  return FEntry ? FEntry->Fd : -1;
}

void TTableLock::Release() {
  if (!FEntry) return;
  std::lock_guard<std::mutex> guard(Mutex());
  TTableLockEntry *entry = std::exchange(FEntry, nullptr);
  if (--entry->Holders > 0) return;
  Entries().erase({entry->Device, entry->Inode});
  for (int fd : entry->Parked) ::close(fd);
  ::close(entry->Fd);
  delete entry;
}

} // namespace lp::detail
