// liblp_holdopen.so, preloaded into a program by an end-to-end test: the
// program's lock of a file named tomeview.db waits while the file named by
// LP_HOLD_GATE exists (at most a minute), then goes on as usual. So a test can
// look at what a program shows while it opens its table -- a splash window
// that would otherwise be gone within milliseconds -- and let it go on by
// removing the gate file. Nothing else of the program changes.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

bool IsReviewTable(int fd) {
  char link[64];
  char path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char *base = std::strrchr(path, '/');
  return base && std::strcmp(base + 1, "tomeview.db") == 0;
}

void WaitForGate(const char *gate) {
  const timespec step{0, 50 * 1000 * 1000};
  for (int i = 0; i < 1200 && access(gate, F_OK) == 0; ++i) nanosleep(&step, nullptr);
}

} // namespace

extern "C" int flock(int fd, int operation) {
  using TFlock = int (*)(int, int);
  static TFlock real = reinterpret_cast<TFlock>(dlsym(RTLD_NEXT, "flock"));
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  const int saved = errno;
  if (const char *gate = std::getenv("LP_HOLD_GATE"); gate && IsReviewTable(fd)) WaitForGate(gate);
  errno = saved;
  return real(fd, operation);
}
