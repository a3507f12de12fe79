// The table tool end to end: create, sample, export, and its refusals.
#include "DataSet.h"
#include "Fields.h"
#include "ReviewRecord.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace lp;

namespace {

std::unique_ptr<TTable> OpenTable(const QString &dir, bool readOnly) {
  auto t = std::make_unique<TTable>(nullptr);
  t->SetDatabaseName(dir);
  t->SetTableName("tomeview.db");
  t->SetExclusive(true);
  t->SetReadOnly(readOnly);
  t->Open();
  return t;
}

// RFC 4180 reader for the checks: records of cells; a cell that was quoted is
// marked so that "" (empty text) and an empty field (null) stay apart.
struct TCell {
  QByteArray Text;
  bool Quoted = false;
};
std::vector<std::vector<TCell>> ParseCsv(const QByteArray &csv) {
  std::vector<std::vector<TCell>> rows(1);
  rows.back().emplace_back();
  bool inQuotes = false;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    TCell &cell = rows.back().back();
    if (inQuotes) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"')
        cell.Text += '"', ++i;
      else if (c == '"')
        inQuotes = false;
      else
        cell.Text += c;
    } else if (c == '"') {
      inQuotes = cell.Quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      ++i;
      rows.emplace_back();
      rows.back().emplace_back();
    } else {
      cell.Text += c;
    }
  }
  rows.pop_back(); // after the last CR LF
  return rows;
}

TEST(Tomeview, CreateMakesAnEmptyTableAndNeverOverwrites) {
  QTemporaryDir dir;
  TRun r = Tomeview({"create", dir.path()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(OpenTable(dir.path(), true)->RecordCount(), 0);
  QByteArray before = FileBytes(dir.path() + "/tomeview.db");
  for (const char *command : {"create", "sample"}) {
    r = Tomeview({command, dir.path()});
    EXPECT_EQ(r.ExitCode, 1) << command;
    EXPECT_TRUE(r.Err.contains("already exists; not overwritten"))
        << command << r.Err.toStdString();
  }
  EXPECT_EQ(FileBytes(dir.path() + "/tomeview.db"), before);
}

TEST(Tomeview, BadArgumentsAreRefused) {
  QTemporaryDir dir;
  struct TCase {
    const char *name;
    QStringList args;
    int exitCode;
    const char *message;
  };
  const TCase cases[] = {
      {"no arguments", {}, 2, "missing command or location"},
      {"unknown command", {"drop", dir.path()}, 2, "unknown command 'drop'"},
      {"count not a number",
       {"sample", dir.path(), "--count", "12x"},
       2,
       "--count needs a whole number"},
      {"negative count",
       {"sample", dir.path(), "--count", "-5"},
       2,
       "--count needs a whole number"},
      {"count without value",
       {"sample", dir.path(), "--count"},
       2,
       "unexpected argument '--count'"},
      {"unknown format",
       {"export", dir.path(), "--format", "xml"},
       2,
       "--format must be csv or json"},
      {"extra argument", {"create", dir.path(), "again"}, 2, "unexpected argument 'again'"},
      {"no such directory", {"create", dir.path() + "/missing"}, 1, "is not a directory"},
      {"export without table", {"export", dir.path()}, 1, "No such file or directory"},
  };
  for (const TCase &c : cases) {
    TRun r = Tomeview(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << c.name;
    EXPECT_TRUE(r.Err.contains(c.message)) << c.name << ": " << r.Err.toStdString();
  }
  EXPECT_TRUE(DirEntries(dir.path()).isEmpty()) << "a refused command leaves no file";
}

TEST(Tomeview, SampleHoldsRealisticReviewsWithBitmapCovers) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"sample", dir.path()}).ExitCode, 0);
  auto t = OpenTable(dir.path(), true);
  EXPECT_GE(t->RecordCount(), 12);
  for (t->First(); !t->Eof(); t->Next()) {
    QString title = t->FieldByName("Title")->AsString();
    QByteArray cover = static_cast<TGraphicField *>(t->FieldByName("Cover"))->AsBytes();
    EXPECT_TRUE(cover.startsWith("BM")) << title.toStdString();
    EXPECT_FALSE(QImage::fromData(cover, "BMP").isNull()) << title.toStdString();
    for (const TReviewField &f : ReviewFields) { // the level and the ratings
      if (f.DataType == ftSmallint) {
        EXPECT_GE(t->FieldByName(f.Name)->AsInteger(), 1) << title.toStdString() << " " << f.Name;
      }
    }
    EXPECT_FALSE(t->FieldByName("Comments")->IsNull()) << title.toStdString();
  }
}

TEST(Tomeview, GeneratedSampleHasTheAskedCountAndNoCovers) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"sample", dir.path(), "--count", "2500"}).ExitCode, 0);
  auto t = OpenTable(dir.path(), true);
  EXPECT_EQ(t->RecordCount(), 2500);
  t->Last();
  EXPECT_TRUE(t->FieldByName("Cover")->IsNull());
  EXPECT_TRUE(t->FieldByName("Title")->AsString().endsWith("#2500"));
}

// Texts that need quoting, in the Title of successive records.
struct TQuoting {
  const char *name, *title, *cell; // cell: the title's cell as written in the CSV
};
const TQuoting kQuoting[] = {
    {"plain", "Plain Title", "Plain Title"},
    {"comma", "Objects, Events", "\"Objects, Events\""},
    {"quote", "The \"Real\" Guide", "\"The \"\"Real\"\" Guide\""},
    {"line break", "Two\r\nLines", "\"Two\r\nLines\""},
    {"non-ASCII", "Café Programming", "Café Programming"},
};

// A table whose records exercise quoting, empty values and exact numbers.
QString TrickyTable(QTemporaryDir &dir, QByteArray &cover) {
  EXPECT_EQ(Tomeview({"create", dir.path()}).ExitCode, 0);
  cover = QByteArray("BM\0\0\x01\x02\"\r\n,", 11);
  auto t = OpenTable(dir.path(), false);
  int n = 0;
  for (const TQuoting &q : kQuoting) {
    t->Append();
    t->FieldByName("ISBN")->SetAsString(QString::number(++n));
    t->FieldByName("Title")->SetAsString(QString::fromUtf8(q.title));
    if (n == 1) {
      t->FieldByName("Level")->SetAsInteger(-32768);
      t->FieldByName("Price")->SetAsFloat(0.1 + 0.2);
      t->FieldByName("Comments")->SetAsString("Line one\nline \"two\", end");
      static_cast<TGraphicField *>(t->FieldByName("Cover"))->SetAsBytes(cover);
    }
    t->Post();
  }
  return dir.path();
}

TEST(Tomeview, CsvExportQuotesAndKeepsEverything) {
  QTemporaryDir dir;
  QByteArray cover;
  TrickyTable(dir, cover);
  TRun r = Tomeview({"export", dir.path(), "--format", "csv"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  for (const TQuoting &q : kQuoting)
    EXPECT_TRUE(r.Out.contains(QByteArray(",") + q.cell + ",")) << q.name;

  auto rows = ParseCsv(r.Out);
  ASSERT_EQ(rows.size(), std::size(kQuoting) + 1);
  auto t = OpenTable(dir.path(), true);
  ASSERT_EQ(rows[0].size(), static_cast<std::size_t>(t->FieldCount()));
  std::size_t row = 1;
  for (t->First(); !t->Eof(); t->Next(), ++row) {
    for (int i = 0; i < t->FieldCount(); ++i) {
      TField *f = t->Fields(i);
      const TCell &cell = rows[row][static_cast<std::size_t>(i)];
      EXPECT_EQ(QString::fromUtf8(rows[0][static_cast<std::size_t>(i)].Text), f->FieldName());
      std::string where = "record " + std::to_string(row) + " " + f->FieldName().toStdString();
      if (f->IsNull()) {
        EXPECT_TRUE(cell.Text.isEmpty() && !cell.Quoted) << where << ": null is an empty field";
      } else if (f->DataType() == ftGraphic) {
        EXPECT_EQ(QByteArray::fromBase64(cell.Text), cover) << where;
      } else if (f->DataType() == ftCurrency) {
        EXPECT_EQ(cell.Text.toDouble(), f->AsFloat()) << where << ": exact";
      } else {
        EXPECT_EQ(QString::fromUtf8(cell.Text), f->AsString()) << where;
      }
    }
  }
}

TEST(Tomeview, JsonExportKeepsEverything) {
  QTemporaryDir dir;
  QByteArray cover;
  TrickyTable(dir, cover);
  TRun r = Tomeview({"export", dir.path(), "--format", "json"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(r.Out, &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  QJsonArray records = doc.array();
  auto t = OpenTable(dir.path(), true);
  ASSERT_EQ(records.size(), t->RecordCount());
  int row = 0;
  for (t->First(); !t->Eof(); t->Next(), ++row) {
    QJsonObject record = records[row].toObject();
    EXPECT_EQ(record.size(), t->FieldCount());
    for (int i = 0; i < t->FieldCount(); ++i) {
      TField *f = t->Fields(i);
      QJsonValue v = record[f->FieldName()];
      std::string where = "record " + std::to_string(row) + " " + f->FieldName().toStdString();
      if (f->IsNull())
        EXPECT_TRUE(v.isNull()) << where;
      else if (f->DataType() == ftGraphic)
        EXPECT_EQ(QByteArray::fromBase64(v.toString().toLatin1()), cover) << where;
      else if (f->DataType() == ftSmallint)
        EXPECT_EQ(v.toInt(), f->AsInteger()) << where;
      else if (f->DataType() == ftCurrency)
        EXPECT_EQ(v.toDouble(), f->AsFloat()) << where;
      else
        EXPECT_EQ(v.toString(), f->AsString()) << where;
    }
  }
  t.reset(); // the table is exclusive: the tool can open it only now
  EXPECT_EQ(Tomeview({"export", dir.path(), "--format", "json"}).Out, r.Out) << "stable output";
}

TEST(Tomeview, EmptyTableExports) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"create", dir.path()}).ExitCode, 0);
  EXPECT_EQ(Tomeview({"export", dir.path(), "--format", "json"}).Out, "[]\n");
  EXPECT_EQ(ParseCsv(Tomeview({"export", dir.path()}).Out).size(), 1u) << "the header only";
}

// Fixed fault: an infinite amount, which only a table made elsewhere can hold,
// was exported as "inf": invalid JSON, and CSV that no longer reads back as an
// amount. The export stops before that record with a message naming it.
TEST(Tomeview, ExportStopsAtAnAmountThatIsNotFinite) {
  QTemporaryDir dir;
  ASSERT_EQ(Tomeview({"create", dir.path()}).ExitCode, 0);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() + "/tomeview.db").toUtf8().constData(), &db), SQLITE_OK);
  // As another program with a table of its own would: past the checks.
  ASSERT_EQ(
      sqlite3_exec(db,
                   "PRAGMA ignore_check_constraints = ON;"
                   "INSERT INTO tomeview (ISBN, Title, Price) VALUES ('1', 'Fine', 12.5);"
                   "INSERT INTO tomeview (ISBN, Title, Price) VALUES ('2', 'Endless', 9e999);",
                   nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  for (const char *format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    TRun r = Tomeview({"export", dir.path(), "--format", format});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains("record 2, field 'Price': inf is not a finite number"))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("Fine")) << r.Out.toStdString();
    EXPECT_FALSE(r.Out.contains("Endless") || r.Out.contains("inf")) << r.Out.toStdString();
  }
}

// Fixed fault: a sample killed mid-way left a half-filled tomeview.db whose
// hot journal blocked read-only opens. The table now fills beside its final
// name and moves there complete, so a killed run leaves no table and the next
// run succeeds.
TEST(Tomeview, KilledSampleLeavesNoTable) {
  QTemporaryDir dir;
  QProcess tool;
  tool.start(TOMEVIEW_PATH, {"sample", dir.path(), "--count", "100000000"});
  ASSERT_TRUE(tool.waitForStarted());
  // Kill it once a megabyte has been written, well before it could finish.
  auto written = [&] {
    qint64 total = 0;
    for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
      total += f.size();
    return total;
  };
  for (int i = 0; i < 3000 && written() < (1 << 20); ++i) QThread::msleep(10);
  ASSERT_GE(written(), 1 << 20) << "the sample wrote nothing";
  tool.kill();
  tool.waitForFinished();
  EXPECT_FALSE(QFile::exists(dir.path() + "/tomeview.db"));

  TRun again = Tomeview({"sample", dir.path(), "--count", "10"});
  ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
  EXPECT_EQ(OpenTable(dir.path(), true)->RecordCount(), 10);
}

// A full disk, made real by a file size limit on the tool's process: the
// message names the table and says that nothing was written, and nothing is.
TEST(Tomeview, FullDiskNamesTheTableAndWritesNothing) {
  struct TCase {
    const char *name;
    QStringList args; // the directory follows the command
    rlim_t limit;     // bytes any one file may grow to
  };
  const TCase cases[] = {
      {"create, the schema's first pages", {"create"}, 2048},
      {"sample, part-way through the reviews", {"sample", "--count", "20000"}, 256 * 1024},
  };
  for (const TCase &c : cases) {
    QTemporaryDir dir;
    QStringList args = c.args;
    args.insert(1, dir.path());
    QProcess p;
    const rlim_t limit = c.limit;
    p.setChildProcessModifier([limit] {
      // Past the limit write() fails with EFBIG, as on a full disk, instead of
      // the signal ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit r = {limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &r);
    });
    p.start(TOMEVIEW_PATH, args);
    ASSERT_TRUE(p.waitForFinished(-1)) << c.name;
    const std::string err = p.readAllStandardError().toStdString();
    const std::string table = (dir.path() + "/tomeview.db").toStdString();
    EXPECT_EQ(p.exitCode(), 1) << c.name << ": " << err;
    EXPECT_EQ(err, "tomeview: cannot write the new table '" + table +
                       "': the disk is full or the file reached this process's size limit of " +
                       std::to_string(limit) + " bytes; nothing was written ('" + table +
                       "' was not created)\n")
        << c.name;
    EXPECT_EQ(DirEntries(dir.path()), QStringList()) << c.name;
  }
}

} // namespace
