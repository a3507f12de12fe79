// Times the review table as the window uses it, beside raw SQLite in the same run.
//
//   bookreviews_table_bench DIR   (DIR holds a tomeview.db made by tomeview sample --count)
//
// Prints one line of key=value figures:
//   records          the table's record count
//   open_ms          median of 5: TTable open + first record + status caption
//   step_us          median of one Next step including the status caption
//   raw_row_us       median time of reading one row by rowid with a prepared
//                    SQLite statement (the baseline)
//   raw_row_excl_us  the same on a connection in exclusive locking mode
//   vmhwm_mb         peak resident memory of this process at the end
#include "BenchUtil.h"
#include "DataSet.h"
#include "Fields.h"
#include "ReviewRecord.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace lp;

using namespace bench;

namespace {

// The status caption as the window builds it: "(%d/%d)    %s    ".
QString Caption(TTable &t) {
  t.CheckActive();
  TCursorProps props = t.Handle()->GetCursorProps();
  t.UpdateCursorPos();
  TRecordProps record = t.Handle()->GetRecordProps();
  int number = props.NumberingKind == nkSequence   ? record.SeqNum
               : props.NumberingKind == nkPhysical ? record.PhyRecNum
                                                   : 0;
  return QString::asprintf("(%d/%d)    ", number, t.RecordCount()) + t.DatabaseName() +
         t.TableName() + "    ";
}

// Reads what the window shows of a record, so lazy reads cannot hide any cost.
std::size_t Touch(TTable &t) {
  std::size_t n = 0;
  for (int i = 0; i < t.FieldCount(); ++i)
    n += static_cast<std::size_t>(t.Fields(i)->DisplayText().size());
  return n;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bookreviews_table_bench DIR\n");
    return 2;
  }
  QString dir = QString::fromLocal8Bit(argv[1]);
  if (!dir.endsWith('/')) dir += '/';
  std::size_t sink = 0;

  std::vector<double> opens;
  int records = 0;
  for (int round = 0; round < 5; ++round) {
    TTable t(nullptr);
    t.SetDatabaseName(dir);
    t.SetTableName("tomeview.db");
    t.SetExclusive(true);
    t.SetReadOnly(true);
    auto start = TClock::now();
    t.Open();
    sink += static_cast<std::size_t>(Caption(t).size()) + Touch(t);
    opens.push_back(Microseconds(TClock::now() - start) / 1000.0);
    records = t.RecordCount();
  }

  std::vector<double> steps;
  {
    TTable t(nullptr);
    t.SetDatabaseName(dir);
    t.SetTableName("tomeview.db");
    t.SetExclusive(true);
    t.SetReadOnly(true);
    t.Open();
    // From the middle of the table, where a position lookup would cost the most.
    t.MoveBy(records / 2);
    int count = std::min(20000, records - records / 2 - 1);
    for (int i = 0; i < count; ++i) {
      auto start = TClock::now();
      t.Next();
      sink += static_cast<std::size_t>(Caption(t).size()) + Touch(t);
      steps.push_back(Microseconds(TClock::now() - start));
    }
  }

  // The baseline, twice: a plain connection (SQLite locks and re-checks the file
  // around every statement) and one in exclusive locking mode, as the engine
  // opens an exclusive table.
  std::vector<double> raw, rawExclusive;
  for (std::vector<double> *times : {&raw, &rawExclusive}) {
    sqlite3 *db = nullptr;
    std::string path = (dir + "tomeview.db").toStdString();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (times == &rawExclusive)
      sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    std::string columns;
    for (const TReviewField &f : ReviewFields)
      columns += std::string(columns.empty() ? "" : ", ") + f.Name;
    const std::string sql = "SELECT " + columns + " FROM tomeview WHERE rowid = ?1";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_int64 first = records / 2 + 1;
    int count = std::min(20000, records - records / 2);
    for (int i = 0; i < count; ++i) {
      auto start = TClock::now();
      sqlite3_bind_int64(st, 1, first + i);
      if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < ReviewFieldCount; ++c)
          sink += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
      sqlite3_reset(st);
      times->push_back(Microseconds(TClock::now() - start));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  std::printf("records=%d open_ms=%.3f step_us=%.3f raw_row_us=%.3f raw_row_excl_us=%.3f "
              "vmhwm_mb=%.1f sink=%zu\n",
              records, Median(opens), Median(steps), Median(raw), Median(rawExclusive), VmHwmMb(),
              sink % 10);
  return 0;
}
