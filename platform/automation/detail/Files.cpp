/*
 * Reads files up to a size limit, replaces files as a whole and creates directory chains through
 * POSIX calls. Each function returns false on failure and writes *error without a null check, so
 * callers must pass a string.
 */
#include "Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lp::detail {

namespace {
// Uses errno, so call it before anything that may change it.
std::string Why(const std::string &what, const std::string &path) {
  return what + " " + path + ": " + std::strerror(errno);
}
} // namespace

bool ReadSmallFile(const std::string &path, size_t limit, std::string *text, bool *missing,
                   std::string *error) {
  *missing = false;
  // O_NOFOLLOW makes the open fail if the last path component is a symbolic link.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *error = Why("cannot open", path);
    return false;
  }
  struct stat st {};
  // Checked on the open descriptor, so the file tested is the one read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > limit) {
    ::close(fd);
    *error = path + " is not a regular file of at most " + std::to_string(limit) + " bytes";
    return false;
  }
  text->assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < text->size()) {
    ssize_t n = ::read(fd, text->data() + done, text->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  text->resize(done);
  return true;
}

bool WriteFileAtomic(const std::string &path, const std::string &text, std::string *error) {
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the X's in place, so temp then holds the real name. Being beside the target
  // keeps the rename within one directory.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = Why("cannot create", temp);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename puts it under the final name.
  ok = ok && ::fsync(fd) == 0;
  // Built before close, which could change errno.
  if (!ok) *error = Why("cannot write", temp);
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    *error = Why("cannot rename to", path);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool MakeDirectories(const std::string &path, std::string *error) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    // Starting at 1 skips a leading slash: "/a/b" creates "/a", then "/a/b".
    if (pos < path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = Why("cannot create directory", prefix);
      return false;
    }
  }
  // EEXIST also covers a plain file of that name, so the final path is checked here.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + " is not a directory";
    return false;
  }
  return true;
}

} // namespace lp::detail
