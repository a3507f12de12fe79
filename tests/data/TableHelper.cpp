// A second program for the locking tests: opens DIR/tomeview.db exclusively,
// read-only ("ro") or read-write ("rw"), reads the first record and closes.
// Prints "opened N" (the record count) and exits 0, or prints the error and
// exits 1.
#include "DataSet.h"
#include "DbError.h"

#include <cstdio>
#include <cstring>

using namespace lp;

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  try {
    TTable table(nullptr);
    table.SetDatabaseName(QString::fromLocal8Bit(argv[1]));
    table.SetTableName("tomeview.db");
    table.SetExclusive(true);
    table.SetReadOnly(std::strcmp(argv[2], "ro") == 0);
    table.Open();
    std::printf("opened %d\n", table.RecordCount());
    return 0;
  } catch (const Exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
