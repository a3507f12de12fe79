// `tomeview import` as a process, on legacy tables written by pxlib: the round
// trip through `tomeview export`, mapping by name, refusals that leave the
// directory untouched, --skip-bad, and a table of 100,000 reviews.
#include "DataSet.h"
#include "Fields.h"
#include "ParadoxFixture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lp;

namespace {

std::string Path(const QTemporaryDir &dir, const char *name) {
  return (dir.path() + "/" + name).toStdString();
}

TRun Import(const std::string &source, const QTemporaryDir &target, QStringList extra = {}) {
  return Tomeview(QStringList{"import", QString::fromStdString(source), target.path()} + extra);
}

QJsonArray ExportJson(const QTemporaryDir &dir) {
  TRun r = Tomeview({"export", dir.path(), "--format", "json"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  return QJsonDocument::fromJson(r.Out).array();
}

TEST(TomeImport, ReviewsRoundTripFieldForField) {
  const std::string bmp = MakeBmp(40, 30, 5); // in a blob block of its own
  const std::string small = MakeBmp(2, 2, 1); // in a shared blob block
  std::vector<TPxReview> reviews = {
      {2, 4, 3, 5, 1, "0-1234-5678-9", "Caf\xE9 Programming", "J\xFCrgen Beispiel",
       "Northwind Press", 44.95, "CD-ROM",
       "Gr\xFC\xDF"
       "e. A fine book.",
       bmp},
      {1, 0, 0, 0, 0, "1-11", "Long Review", "", "", -1, "On-line",
       std::string(5000, 'r') + "\r\nend", small},
      {3, 1, 1, 1, 1, "2-22", "Short Memo", "A", "B", 0, "", "ok", ""},
  };
  QTemporaryDir src, dst;
  std::string db = Path(src, "REVIEWS.DB");
  {
    TPxWriter writer(db, LegacyReviewFields(), {70, 1252});
    for (const TPxReview &r : reviews) writer.Add(LegacyReviewCells(r));
  }
  TRun r = Import(db, dst);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Out.contains("records:    3\n")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains("covers:     2\n")) << r.Out.toStdString();
  // UTF-8 bytes: "Grüße. A fine book." is 21, the long one 5005, "ok" 2.
  EXPECT_TRUE(r.Out.contains("memo bytes: 5028\n")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains("skipped:    0\n")) << r.Out.toStdString();
  EXPECT_EQ(DirEntries(dst.path()), QStringList{"tomeview.db"});

  QJsonArray rows = ExportJson(dst);
  ASSERT_EQ(rows.size(), 3);
  QJsonObject first = rows[0].toObject();
  EXPECT_EQ(first["Title"].toString(), QString::fromUtf8("Café Programming"));
  EXPECT_EQ(first["Author"].toString(), QString::fromUtf8("Jürgen Beispiel"));
  EXPECT_EQ(first["Comments"].toString(), QString::fromUtf8("Grüße. A fine book."));
  EXPECT_EQ(first["ISBN"].toString(), "0-1234-5678-9");
  EXPECT_EQ(first["Publisher"].toString(), "Northwind Press");
  EXPECT_EQ(first["Code"].toString(), "CD-ROM");
  EXPECT_EQ(first["Price"].toDouble(), 44.95);
  EXPECT_EQ(first["Level"].toInt(), 2);
  EXPECT_EQ(first["TechnicalContentsQuality"].toInt(), 4);
  EXPECT_EQ(first["QualityOfWriting"].toInt(), 3);
  EXPECT_EQ(first["ValueForMoney"].toInt(), 5);
  EXPECT_EQ(first["OverallAssessment"].toInt(), 1);
  EXPECT_EQ(QByteArray::fromBase64(first["Cover"].toString().toLatin1()).toStdString(), bmp);

  QJsonObject second = rows[1].toObject();
  EXPECT_TRUE(second["Author"].isNull());
  EXPECT_TRUE(second["Price"].isNull());
  EXPECT_TRUE(second["TechnicalContentsQuality"].isNull());
  EXPECT_EQ(second["Code"].toString(), "On-line");
  EXPECT_EQ(second["Comments"].toString().toStdString(), std::string(5000, 'r') + "\r\nend");
  EXPECT_EQ(QByteArray::fromBase64(second["Cover"].toString().toLatin1()).toStdString(), small);

  QJsonObject third = rows[2].toObject();
  EXPECT_EQ(third["Price"].toDouble(), 0.0);
  EXPECT_FALSE(third["Price"].isNull());
  EXPECT_TRUE(third["Code"].isNull());
  EXPECT_TRUE(third["Cover"].isNull());
  EXPECT_EQ(third["Comments"].toString(), "ok");
}

// Names match in any letter case and order; record fields the source lacks
// stay empty.
TEST(TomeImport, FieldsMapByNameIgnoringCase) {
  QTemporaryDir src, dst;
  std::string db = Path(src, "t.db");
  {
    TPxWriter writer(db, {{"tItLe", pfAlpha, 30}, {"LEVEL", pfNumber, 8}, {"isbn", pfAlpha, 10}});
    writer.Add({PxText("Mapped"), PxNum(3), PxText("9-9")});
  }
  TRun r = Import(db, dst);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  QJsonArray rows = ExportJson(dst);
  ASSERT_EQ(rows.size(), 1);
  QJsonObject row = rows[0].toObject();
  EXPECT_EQ(row["Title"].toString(), "Mapped");
  EXPECT_EQ(row["ISBN"].toString(), "9-9");
  EXPECT_EQ(row["Level"].toInt(), 3);
  EXPECT_TRUE(row["Comments"].isNull());
  EXPECT_TRUE(row["Cover"].isNull());
}

// Sources the review table cannot take as a whole: refused before anything is
// written, whatever the options.
TEST(TomeImport, TablesThatDoNotFitAreRefusedAndNothingIsWritten) {
  struct TCase {
    const char *Name;
    std::vector<TPxField> Fields;
    const char *Message;
  };
  const std::vector<TPxField> good = {{"ISBN", pfAlpha, 16}, {"Title", pfAlpha, 64}};
  auto with = [&](TPxField f) {
    auto v = good;
    v.push_back(f);
    return v;
  };
  const TCase cases[] = {
      {"field with no place", with({"Pages", pfShort, 2}),
       "field 'Pages' has no place in the review record (its fields: Level, "},
      {"required field missing",
       {{"Title", pfAlpha, 64}},
       "has no field 'ISBN', which the review record requires"},
      {"type not read", with({"Published", pfDate, 4}),
       "field 'Published' has the type date, which the import does not read"},
      {"type that does not fit", with({"Level", pfAlpha, 5}),
       "field 'Level' is alphanumeric, but the record's Level holds a 16-bit integer"},
      {"two fields for one", with({"TITLE", pfAlpha, 10}),
       "fields 'Title' and 'TITLE' both map to the record's Title"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir src, dst;
    std::string db = Path(src, "t.db");
    {
      TPxWriter writer(db, c.Fields);
      writer.Add(std::vector<TPxCell>(c.Fields.size(), PxNull()));
    }
    TRun r = Import(db, dst, {"--skip-bad"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(c.Message)) << r.Err.toStdString();
    EXPECT_TRUE(DirEntries(dst.path()).isEmpty());
  }
}

// Records whose values break the record's rules: each stops the import, naming
// the record and the field; with --skip-bad each is reported and left out.
TEST(TomeImport, BadRecordsStopTheImportOrAreSkipped) {
  const std::vector<TPxField> fields = {{"ISBN", pfAlpha, 16},
                                        {"Title", pfAlpha, 64},
                                        {"Code", pfAlpha, 20},
                                        {"Level", pfNumber, 8},
                                        {"Cover", pfGraphic, 10}};
  auto record = [](const char *title, const char *code, double level, std::string cover) {
    return std::vector<TPxCell>{PxText("1-1"), title[0] ? PxText(title) : PxNull(), PxText(code),
                                PxNum(level), cover.empty() ? PxNull() : PxText(cover)};
  };
  struct TCase {
    const char *Name;
    std::vector<TPxCell> Record;
    const char *Message;
  };
  const TCase cases[] = {
      {"text longer than the field", record("T", "CD-ROM drive", 1, ""),
       "record 2, field 'Code': the text has 12 characters, more than the field's 7"},
      {"number outside 16 bits", record("T", "Disk", 40000, ""),
       "record 2, field 'Level': 40000 is outside the 16-bit range -32768 to 32767"},
      {"number with a fraction", record("T", "Disk", 2.5, ""),
       "record 2, field 'Level': 2.5 is not a whole number"},
      {"required field empty", record("", "Disk", 1, ""),
       "record 2: Field 'Title' must have a value"},
      {"cover that is no picture", record("T", "Disk", 1, "not a picture at all"),
       "record 2, field 'Cover': the cover (20 bytes) does not decode as a picture"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir src, dst;
    std::string db = Path(src, "t.db");
    {
      TPxWriter writer(db, fields);
      writer.Add(record("Good one", "None", 1, MakeBmp(3, 3, 3)));
      writer.Add(c.Record);
      writer.Add(record("Good two", "Disk", -32768, ""));
    }
    TRun r = Import(db, dst);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(c.Message)) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("nothing was imported")) << r.Err.toStdString();
    EXPECT_TRUE(DirEntries(dst.path()).isEmpty());

    r = Import(db, dst, {"--skip-bad"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QByteArray("skipped: ") + "'" + QByteArray::fromStdString(db) +
                               "': " + c.Message))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains("records:    2\n")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("skipped:    1\n")) << r.Out.toStdString();
    QJsonArray rows = ExportJson(dst);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()["Title"].toString(), "Good one");
    EXPECT_EQ(rows[1].toObject()["Title"].toString(), "Good two");
    EXPECT_EQ(rows[1].toObject()["Level"].toInt(), -32768);
  }
}

TEST(TomeImport, RefusalsLeaveTheDirectoryAsItWas) {
  QTemporaryDir src;
  std::string db = Path(src, "t.db");
  {
    TPxWriter writer(db, LegacyReviewFields());
    for (int i = 0; i < 3; ++i)
      writer.Add(
          LegacyReviewCells({1, 1, 1, 1, 1, "I", "T", "", "", -1, "", "memo text here", ""}));
  }
  struct TCase {
    const char *Name;
    QStringList Args; // after "import SOURCE"; the directory comes first
    std::function<void(const QTemporaryDir &)> Prepare;
    int ExitCode;
    const char *Message;
  };
  const TCase cases[] = {
      {"existing table",
       {},
       [](const QTemporaryDir &d) {
         Tomeview({"create", d.path()});
       },
       1,
       "tomeview.db' already exists; not overwritten"},
      {"damaged source",
       {},
       [&](const QTemporaryDir &) { PatchU32(db, 6, 4); },
       1,
       "counts 4 records in its header, but its blocks hold 3"},
      {"missing blob file",
       {},
       [&](const QTemporaryDir &) { std::filesystem::rename(Path(src, "t.mb"), Path(src, "x")); },
       1,
       "t.mb': is missing"},
      {"unknown code page", {"--code-page", "999"}, nullptr, 2, "--code-page must be one of 437, "},
      {"unknown option", {"--fast"}, nullptr, 2, "unexpected argument '--fast'"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dst;
    if (c.Prepare) c.Prepare(dst);
    QStringList before = DirEntries(dst.path());
    QByteArray bytes = FileBytes(dst.path() + "/tomeview.db");
    TRun r = Import(db, dst, c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode);
    EXPECT_TRUE(r.Err.contains(c.Message)) << r.Err.toStdString();
    EXPECT_EQ(DirEntries(dst.path()), before);
    EXPECT_EQ(FileBytes(dst.path() + "/tomeview.db"), bytes);
  }
}

// Runs tomeview to its end; its exit code and its peak resident memory in KiB.
std::pair<int, long> RunMeasured(const QStringList &args) {
  std::vector<std::string> words{TOMEVIEW_PATH};
  for (const QString &a : args) words.push_back(a.toStdString());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// The import's memory stays within a small multiple of its largest value: a
// 32 MB memo costs at most three and a half times its size over the import of
// a one-record table measured beside it (copies passed from the reader to
// SQLite made it over four times). Records that carry the same cover each
// keep it whole.
TEST(TomeImport, BigValuesKeepMemoryBounded) {
  const std::size_t memoBytes = std::size_t(32) << 20;
  const std::string cover = MakeBmp(400, 300, 7);
  QTemporaryDir src, small, dst, smallDst;
  const std::string big = Path(src, "big.db"), one = Path(small, "one.db");
  {
    TPxWriter writer(big, LegacyReviewFields(), {70, 1252, true, std::size_t(64) << 20});
    writer.Add(LegacyReviewCells(
        {1, 1, 1, 1, 1, "1-1", "Long", "", "", -1, "", std::string(memoBytes, 'm'), ""}));
    for (int i = 0; i < 12; ++i)
      writer.Add(LegacyReviewCells(
          {1, 1, 1, 1, 1, "C-" + std::to_string(i), "Cover", "", "", -1, "", "", cover}));
  }
  {
    TPxWriter writer(one, LegacyReviewFields(), {70, 1252});
    writer.Add(LegacyReviewCells({1, 1, 1, 1, 1, "1-1", "Short", "", "", -1, "", "m", ""}));
  }
  const auto [smallExit, smallKb] =
      RunMeasured({"import", QString::fromStdString(one), smallDst.path()});
  const auto [bigExit, bigKb] = RunMeasured({"import", QString::fromStdString(big), dst.path()});
  ASSERT_EQ(smallExit, 0);
  ASSERT_EQ(bigExit, 0);
  EXPECT_LE(static_cast<double>(bigKb - smallKb) * 1024, 3.5 * static_cast<double>(memoBytes))
      << "peak " << bigKb << " KiB against " << smallKb << " KiB for one short record";
  const QJsonArray rows = ExportJson(dst);
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(rows[0].toObject()["Comments"].toString().size(), static_cast<qsizetype>(memoBytes));
  for (int i = 1; i < 13; ++i)
    EXPECT_EQ(
        QByteArray::fromBase64(rows[i].toObject()["Cover"].toString().toLatin1()).toStdString(),
        cover)
        << i;
}

// A big table whose memos live in the blob file: every record arrives, in order.
// An import stopped by SIGINT half-way leaves no file at all.
// `script` comes with Debian's essential bsdutils.
TEST(TomeImport, HundredThousandReviews) {
  QTemporaryDir src, dst;
  std::string db = Path(src, "big.db");
  TRun made = RunProgram(PARADOX_FIXTURE_PATH, {QString::fromStdString(db), "100000"});
  ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();

  TRun r = Import(db, dst);
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Out.contains("records:    100000\n")) << r.Out.toStdString();
  TTable t(nullptr);
  t.SetDatabaseName(dst.path());
  t.SetTableName("tomeview.db");
  t.SetReadOnly(true);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 100000);
  t.First();
  EXPECT_EQ(t.FieldByName("ISBN")->AsString(), "P-1000000");
  t.Last();
  EXPECT_EQ(t.FieldByName("ISBN")->AsString(), "P-1099999");
  EXPECT_TRUE(t.FieldByName("Comments")->AsString().startsWith("Review 100000. "));
  t.Close();

  // On a terminal a progress line shows from the start and is wiped before the
  // summary; `script` gives the import a terminal of its own.
  QTemporaryDir onTerminal;
  QString command = QString("'%1' import '%2' '%3'")
                        .arg(TOMEVIEW_PATH, QString::fromStdString(db), onTerminal.path());
  TRun tty = RunProgram("script", {"-qec", command, "/dev/null"});
  ASSERT_EQ(tty.ExitCode, 0) << tty.Out.toStdString();
  qsizetype drawn = tty.Out.indexOf("\rimporting: 0 of 100000 records (0%)");
  qsizetype wiped = tty.Out.indexOf("\r\x1b[K");
  qsizetype summary = tty.Out.indexOf("records:    100000");
  EXPECT_TRUE(drawn >= 0 && drawn < wiped && wiped < summary) << tty.Out.toStdString();

  QTemporaryDir stopped;
  QProcess p;
  p.start(TOMEVIEW_PATH, {"import", QString::fromStdString(db), stopped.path()});
  ASSERT_TRUE(p.waitForStarted());
  // Once the temporary table exists the import is under way.
  for (int i = 0; i < 2000 && DirEntries(stopped.path()).isEmpty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(-1));
  QStringList left = DirEntries(stopped.path());
  if (p.exitCode() == 0) { // it was faster than the signal: then it is whole
    EXPECT_EQ(left, QStringList{"tomeview.db"});
  } else {
    EXPECT_TRUE(p.readAllStandardError().contains("interrupted; nothing was imported"));
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
  }
}

} // namespace
