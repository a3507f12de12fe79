// The table tool's find, list and check on a real table file.
#include "ReviewRecord.h"
#include "SqliteStmt.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

using namespace lp;

namespace {

// A temporary table is filled with four fixed reviews, then the table tool is run on it and its
// exit code and output are checked. The tool itself creates the file, while the rows go in
// directly through SQLite, so find, list and check are tested without relying on another of its
// commands to write data. Each test builds its own TFilledTable and gets the same record numbers,
// 1 to 4 in the order of kRows. Text output is mostly reduced to these numbers, with some results
// compared in full or as JSON.
struct TRow {
  const char *Title;
  const char *Author;
  const char *Isbn;
  const char *Publisher;
  std::optional<int> Rating;
};

// Four reviews: 1 and 2 are the same book (ISBN-10 and ISBN-13), 3 has a
// wrong check digit, 4 has no publisher and no rating.
const TRow kRows[] = {
    {"Émile's Kitchen", "Zoë Adams", "0-306-40615-2", "Orchard", 4},
    {"Plain Cooking", "Bob Stone", "978-0306-40615-7", "Émile Press", 2},
    {"Gardening", "Ann Lee", "0-306-40615-3", "Orchard", 5},
    {"Stars", "Zed", "9783161484100", nullptr, std::nullopt},
};

class TFilledTable {
public:
  // Failures are reported with EXPECT because ASSERT returns from the function, which a
  // constructor does not allow.
  TFilledTable() {
    const TRun r = Tomeview({"create", Dir.path()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    sqlite3 *db = nullptr;
    // Without the create flag a wrong path fails here instead of silently producing a new, empty
    // database.
    EXPECT_EQ(sqlite3_open_v2((Dir.path() + "/tomeview.db").toUtf8().constData(), &db,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    {
      // The block ends the statement before the connection closes; sqlite3_close refuses to close
      // while a statement is still open.
      TSqliteStmt insert(db, "INSERT INTO tomeview (Title, Author, ISBN, Publisher, "
                             "OverallAssessment) VALUES (?, ?, ?, ?, ?)");
      EXPECT_TRUE(insert) << sqlite3_errmsg(db);
      for (const TRow &row : kRows) {
        // Bound text is not copied: the values live until the step.
        const TFieldValue values[] = {
            std::string(row.Title), std::string(row.Author), std::string(row.Isbn),
            row.Publisher ? TFieldValue(std::string(row.Publisher)) : TFieldValue(),
            row.Rating ? TFieldValue(std::int64_t{*row.Rating}) : TFieldValue()};
        // Makes the statement ready for the next row when the pass ends. Declared after the
        // values, it is destroyed before them, so the statement is reset while the bound text
        // still exists.
        TSqliteStmt::TReset reset(insert);
        // SQLite counts parameters from 1, hence i + 1. The first four are text and the fifth is
        // the rating; an empty value is stored as NULL for a missing publisher or rating.
        for (int i = 0; i < 5; ++i)
          insert.BindValue(i + 1, values[i], i < 4 ? ftString : ftSmallint);
        EXPECT_EQ(insert.Step(), SQLITE_DONE) << sqlite3_errmsg(db);
      }
    }
    sqlite3_close(db);
  }
  QString Path() const { return Dir.path(); }

private:
  // The directory and the table in it are deleted with this object, so it must outlive the runs of
  // the tool.
  QTemporaryDir Dir;
};

// The first tab-separated value of each line of Text.
QStringList RecordNumbers(const QByteArray &Text) {
  QStringList numbers;
  // Output ending in a line break leaves an empty last piece, which is skipped; empty output
  // therefore gives an empty list, as the row without matches expects.
  for (const QByteArray &line : Text.split('\n'))
    if (!line.isEmpty()) numbers << QString::fromUtf8(line.split('\t').first());
  return numbers;
}

TEST(TomeFind, FindsByAnyOfTheFourFieldsIgnoringCaseAndAccents) {
  TFilledTable table;
  const struct {
    const char *Name;
    const char *Text;
    QStringList Records;
  } rows[] = {
      {"title and publisher, accent typed without it", "EMILE", {"1", "2"}},
      {"author, accent typed with it", "zoë", {"1"}},
      {"ISBN as stored", "40615-3", {"3"}},
      {"publisher", "orchard", {"1", "3"}},
      {"nothing holds it", "no such text", {}},
  };
  // "EMILE" finds review 1 by its title and review 2 by its publisher. "40615-3" is matched as
  // written, hyphen included, so the similar ISBNs ending in 2 and 7 stay out. Finding nothing is
  // still a success with exit code 0.
  for (const auto &row : rows) {
    const TRun r = Tomeview({"find", table.Path(), QString::fromUtf8(row.Text)});
    ASSERT_EQ(r.ExitCode, 0) << row.Name << ": " << r.Err.toStdString();
    EXPECT_EQ(RecordNumbers(r.Out), row.Records) << row.Name << ":\n" << r.Out.toStdString();
  }
  const TRun text = Tomeview({"find", table.Path(), "zoe"});
  // Fixes the whole line: record number, ISBN, title and author, separated by tabs, with the
  // accents as stored and not folded.
  EXPECT_EQ(QString::fromUtf8(text.Out), "1\t0-306-40615-2\tÉmile's Kitchen\tZoë Adams\n");

  const TRun json = Tomeview({"find", table.Path(), "zoe", "--format", "json"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
  const QJsonArray found = QJsonDocument::fromJson(json.Out).array();
  ASSERT_EQ(found.size(), 1) << json.Out.toStdString();
  const QJsonObject first = found[0].toObject();
  EXPECT_EQ(first["record"].toInt(), 1);
  EXPECT_EQ(first["ISBN"].toString(), "0-306-40615-2");
  EXPECT_EQ(first["Title"].toString(), "Émile's Kitchen");
  EXPECT_EQ(first["Author"].toString(), "Zoë Adams");
}

TEST(TomeFind, ListsInAnOrderOrFiltered) {
  TFilledTable table;
  const struct {
    const char *Name;
    QStringList Args;
    QStringList Records;
  } rows[] = {
      {"table order", {}, {"1", "2", "3", "4"}},
      {"by title, accents ignored", {"--sort", "title"}, {"1", "3", "2", "4"}},
      {"by rating from the highest, empty last",
       {"--sort", "-OverallAssessment"},
       {"3", "1", "2", "4"}},
      {"by publisher, ties in table order, empty last",
       {"--sort", "Publisher"},
       {"2", "1", "3", "4"}},
      {"minimum rating", {"--min-rating", "4"}, {"1", "3"}},
      {"minimum rating and order", {"--min-rating", "2", "--sort", "-record"}, {"3", "2", "1"}},
  };
  // By title, "Émile's Kitchen" counts as starting with e and comes before "Gardening"; plain byte
  // order would put it last. A leading minus reverses the order, yet review 4 without a rating
  // stays at the end in that case too. A minimum rating leaves out review 4 altogether.
  for (const auto &row : rows) {
    const TRun r = Tomeview(QStringList{"list", table.Path()} + row.Args);
    ASSERT_EQ(r.ExitCode, 0) << row.Name << ": " << r.Err.toStdString();
    EXPECT_EQ(RecordNumbers(r.Out), row.Records) << row.Name << ":\n" << r.Out.toStdString();
  }
  const TRun json = Tomeview({"list", table.Path(), "--format", "json", "--sort", "Publisher"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err.toStdString();
  const QJsonArray listed = QJsonDocument::fromJson(json.Out).array();
  ASSERT_EQ(listed.size(), 4) << json.Out.toStdString();
  EXPECT_EQ(listed[0].toObject()["Publisher"].toString(), "Émile Press");
  EXPECT_EQ(listed[0].toObject()["OverallAssessment"].toInt(), 2);
  // Review 4 comes last for want of a publisher, and its missing rating is given as null, not as
  // 0.
  EXPECT_TRUE(listed[3].toObject()["OverallAssessment"].isNull());
}

TEST(TomeFind, BadArgumentsAreUsageErrors) {
  TFilledTable table;
  const QStringList rows[] = {
      {"find", table.Path()},
      {"find", table.Path(), "x", "--format", "csv"},
      {"list", table.Path(), "--sort", "Cover"},
      {"list", table.Path(), "--sort", "Nonsense"},
      {"list", table.Path(), "--min-rating", "-1"},
      {"check", table.Path(), "extra"},
  };
  // Exit code 2 sets a wrong call apart from a run that found nothing, which ends with 0. EXPECT
  // lets the remaining rows run after a failure.
  for (const QStringList &args : rows) {
    const TRun r = Tomeview(args);
    EXPECT_EQ(r.ExitCode, 2) << args.join(' ').toStdString() << ": " << r.Err.toStdString();
  }
}

TEST(TomeFind, CheckListsBadCheckDigitsAndDoubledIsbns) {
  TFilledTable table;
  // Finding faults in the data is not a failure of the tool, so the exit code is still 0. Reviews
  // 1 and 2 meet although one ISBN has ten digits and the other thirteen: 0-306-40615-2
  // corresponds to 978-0-306-40615-7. The group is reported under the ISBN as review 1 writes it.
  // Review 3 has the same first nine digits but a wrong check digit, so it is listed for that and
  // not counted as a third holder.
  const TRun r = Tomeview({"check", table.Path()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
  EXPECT_EQ(QString::fromUtf8(r.Out),
            "record 3: the check digit of the ISBN \"0-306-40615-3\" is wrong\n"
            "ISBN \"0-306-40615-2\" is held by 2 reviews: 1 \"Émile's Kitchen\", 2 \"Plain "
            "Cooking\"\n"
            "1 wrong check digit, 1 ISBN held by more than one review\n");
}

} // namespace
