// Times finding a review by text, beside a plain scan of the same table in the
// same run.
//
//   bookreviews_find_bench DIR [LOCATION]
//
// DIR holds a tomeview.db made by tomeview sample --count; the index is built
// from LOCATION (a directory or a server URI holding the same reviews), DIR
// when none is given. The plain scan always reads DIR's file.
//
// Prints one line of key=value figures:
//   records         the table's record count
//   plain_scan_ms   median of 3: one SQLite statement that reads every row and
//                   tests Title, Author, ISBN and Publisher with LIKE for a text
//                   no review holds (the baseline: a find without an index)
//   index_build_ms  the find's first use: its index built from the table
//   find_first_ms   median of 9: a find from the first review whose one match
//                   lies at 78% of the table
//   find_none_ms    median of 9: a find for a text no review holds
//   vmhwm_mb        peak resident memory of this process at the end
#include "BenchUtil.h"
#include "DataSet.h"
#include "FindReview.h"

#include <QString>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lp;
using namespace bench;

namespace {

double Milliseconds(TClock::duration d) {
  return Microseconds(d) / 1000.0;
}

// The baseline, on a connection of its own (the table is not open elsewhere).
double PlainScanMs(const std::string &file, const char *pattern) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT count(*) FROM tomeview WHERE Title LIKE ?1 OR Author LIKE ?1 "
                     "OR ISBN LIKE ?1 OR Publisher LIKE ?1",
                     -1, &stmt, nullptr);
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    const auto start = TClock::now();
    sqlite3_bind_text(stmt, 1, pattern, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int64(stmt, 0) != 0) runs.push_back(-1);
    sqlite3_reset(stmt);
    runs.push_back(Milliseconds(TClock::now() - start));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return Median(runs);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: bookreviews_find_bench DIR [LOCATION]\n");
    return 2;
  }
  QString dir = QString::fromLocal8Bit(argv[1]);
  if (!dir.endsWith('/')) dir += '/';
  const double plain = PlainScanMs((dir + "tomeview.db").toStdString(), "%zq no such review%");

  TTable table(nullptr);
  table.SetDatabaseName(argc == 3 ? QString::fromLocal8Bit(argv[2]) : dir);
  table.SetTableName("tomeview.db");
  table.SetExclusive(true);
  table.SetReadOnly(true);
  table.Open();
  const std::int64_t records = table.RecordCount();
  TReviewIndex index(&table);
  auto start = TClock::now();
  index.Build();
  const double build = Milliseconds(TClock::now() - start);

  // Generated reviews carry the ISBN "G-" and 1000000 + their index.
  const std::int64_t target = records * 78 / 100;
  const QString far = QStringLiteral("g-%1").arg(1000000 + target);
  std::vector<double> first, none;
  for (int i = 0; i < 9; ++i) {
    start = TClock::now();
    const std::int64_t found = index.Find(far, 0, true);
    first.push_back(Milliseconds(TClock::now() - start));
    if (found != target) {
      std::fprintf(stderr, "found %lld, expected %lld\n", static_cast<long long>(found),
                   static_cast<long long>(target));
      return 1;
    }
    start = TClock::now();
    if (index.Find(QStringLiteral("ZQ no such review"), 0, true) != -1) return 1;
    none.push_back(Milliseconds(TClock::now() - start));
  }
  std::printf("records=%lld plain_scan_ms=%.3f index_build_ms=%.3f find_first_ms=%.3f "
              "find_none_ms=%.3f vmhwm_mb=%.1f\n",
              static_cast<long long>(records), plain, build, Median(first), Median(none),
              VmHwmMb());
  return 0;
}
