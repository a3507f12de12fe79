// The cold start a user pays: from the start of the real bookreviews process
// to the review window's first paint on a real X display, with the table
// file's pages evicted from the page cache before each start.
//
//   bookreviews_cold_bench SMALLDIR LARGEDIR [ROUNDS]
//
// DISPLAY must name a display with a window manager (run.sh starts Xvfb and
// openbox). Each DIR holds a tomeview.db. For each table the benchmark makes
// a private program directory (a copy of bookreviews beside a link to the
// table, the build's libraries beside it), so the program finds the table as
// an installed copy would. Each round starts the program once per table,
// alternating, read-only mode (as from the desktop menu), with the table's
// pages dropped first (posix_fadvise POSIX_FADV_DONTNEED on the file: pages
// of a file nobody is writing are clean, so they go). The probe preloaded into
// the program (liblp_first_paint_probe.so) reports when the review
// window's first paint is done; the time runs from just before the fork, on
// the system-wide monotonic clock. The splash shows as usual.
//
// Prints: small_cold_ms, large_cold_ms (medians of ROUNDS, default 7),
// small_cold_min_ms, large_cold_min_ms, and the two figures as ratios:
// cold_ratio (1M over 1k, target at most 1.3) and cold_budget_ratio (1M over
// its 300 ms budget, target at most 1).
#include "BenchUtil.h"
#include "ColdStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

// Drops the file's pages from the page cache; false when it cannot.
bool Evict(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return ok;
}

// A private program directory ROOT/bin with a copy of the program and a link
// to the table, and ROOT/lib, the build's libraries (the program's run path
// is $ORIGIN/../lib). Returns the program's path, or "" on failure.
QString MakeProgramDir(const QString &root, const QString &tableDir) {
  const QString bin = root + "/bin";
  if (!QDir().mkpath(bin)) return {};
  const QString program = bin + "/bookreviews";
  if (!QFile::copy(BOOKREVIEWS_PATH, program) ||
      !QFile::setPermissions(program, QFile::permissions(BOOKREVIEWS_PATH)))
    return {};
  const QString libs = QFileInfo(QString(BOOKREVIEWS_PATH)).absolutePath() + "/../lib";
  if (!QFile::link(QFileInfo(libs).canonicalFilePath(), root + "/lib")) return {};
  const QString table = QFileInfo(tableDir + "/tomeview.db").canonicalFilePath();
  if (table.isEmpty() || !QFile::link(table, bin + "/tomeview.db")) return {};
  return program;
}

// One start of the program with a cold table: milliseconds from the fork to
// the end of the review window's first paint, or -1.
double ColdStart(const QString &program, const QString &table) {
  if (!Evict(table)) return -1;
  const TStart start{QFile::encodeName(program).toStdString(), {}, {}, "Review Database"};
  return StartToFirstPaint(start, PAINT_PROBE_PATH);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: bookreviews_cold_bench SMALLDIR LARGEDIR [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 4 ? std::atoi(argv[3]) : 7;
  if (rounds < 1 || rounds > 100) {
    std::fprintf(stderr, "bookreviews_cold_bench: ROUNDS must be 1 to 100\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bookreviews_cold_bench: needs an X display (DISPLAY)\n");
    return 2;
  }
  QTemporaryDir work;
  const QString tables[2] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
  QString programs[2];
  for (int i = 0; i < 2; ++i) {
    programs[i] = MakeProgramDir(work.path() + (i ? "/large" : "/small"), tables[i]);
    if (programs[i].isEmpty()) {
      std::fprintf(stderr, "bookreviews_cold_bench: cannot prepare a program directory for %s\n",
                   argv[1 + i]);
      return 1;
    }
  }
  // One start each first: the program's own files and libraries come into the
  // cache as they would for any program started a second time; only the
  // table stays cold.
  std::vector<double> times[2];
  for (int round = -1; round < rounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      const int which = round % 2 ? i : 1 - i; // alternate which goes first
      const double ms = ColdStart(programs[which], tables[which] + "/tomeview.db");
      if (ms < 0) {
        std::fprintf(stderr, "bookreviews_cold_bench: the program reported no first paint\n");
        return 1;
      }
      if (round >= 0) times[which].push_back(ms);
    }
  }
  const double small = Median(times[0]), large = Median(times[1]);
  std::printf("small_cold_ms=%.3f large_cold_ms=%.3f small_cold_min_ms=%.3f "
              "large_cold_min_ms=%.3f cold_ratio=%.3f cold_budget_ratio=%.3f\n",
              small, large, *std::min_element(times[0].begin(), times[0].end()),
              *std::min_element(times[1].begin(), times[1].end()), large / small, large / 300.0);
  return 0;
}
