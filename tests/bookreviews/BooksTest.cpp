// The review window on real SQLite table files in temporary directories (and
// on the in-memory engine for the numbering kinds SQLite does not have), driven
// by real mouse clicks and keys on its controls.
#include "Books.h"

#include "BoxCloser.h"
#include "ComboBox.h"
#include "ContrastSupport.h"
#include "CurrencySettings.h"
#include "DBCtrls.h"
#include "DBNavigator.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DbError.h"
#include "ErrorLog.h"
#include "Fields.h"
#include "FileDialogAnswer.h"
#include "FocusRing.h"
#include "Image.h"
#include "InputQueryAnswer.h"
#include "Label.h"
#include "MemoryEngine.h"
#include "Panel.h"
#include "PopupMenu.h"
#include "RadioGroup.h"
#include "ReviewRecord.h"
#include "SplashFm.h"
#include "SqliteStmt.h"
#include "TableLocation.h"

#include "SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace lp;

namespace {

using Int = std::optional<int>;

// One stored review; unset optionals are stored as null.
struct TStored {
  // Title and ISBN have defaults because these are the two fields a post insists on (see the Post
  // tests); TStored{} is therefore a complete row. Rows built from the defaults share one title
  // and one ISBN, which the table accepts.
  std::string Title = "A Title";
  std::string Isbn = "0-00-000000-0";
  std::string Author, Publisher; // empty: stored as null
  Int Level;
  // Ratings[0] belongs to RadioGroup1 and Ratings[3] to RadioGroup4. Insert writes them to
  // consecutive record fields and the display tests read the groups in parallel, so the order has
  // to stay the same in all three places.
  Int Ratings[4];
  std::optional<double> Price;
};

// A rating left out, or given as {}, is stored as null, which is not the same as a stored 0:
// Review(7, {1, {}, 2, {}}) stores 1, null, 2, null. The ratings come as a std::array because a
// built-in array cannot be passed by value, hence the copy loop below.
TStored Review(Int level, std::array<Int, 4> ratings = {}, std::optional<double> price = {},
               std::string title = "A Title") {
  TStored stored;
  stored.Level = level;
  for (int i = 0; i < 4; ++i) stored.Ratings[i] = ratings[static_cast<std::size_t>(i)];
  stored.Price = price;
  stored.Title = std::move(title);
  return stored;
}

// A table file made by the table tool in a fresh directory, filled through
// SQLite with bound values.
class TTableDir {
public:
  // Waits for the tool without a time limit, then inserts the rows in the order given. The tests
  // rely on that order: the row at index 0 is the record the window shows as number 1.
  explicit TTableDir(const std::vector<TStored> &rows = {}) {
    QProcess tool;
    tool.start(TOMEVIEW_PATH, {"create", Dir.path()});
    tool.waitForFinished(-1);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const TStored &row : rows) Insert(row);
  }
  QString Path() const { return Dir.path(); }
  QString File() const { return Dir.path() + "/tomeview.db"; }
  // The tests compare the whole file before and after a window's life. That also catches changes
  // that no query on a column would show.
  QByteArray Bytes() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Writes ROW with every field of the review record bound; what ROW does not
  // set is stored as null.
  void Insert(const TStored &row) {
    // One position serves three lists: values[i] belongs to ReviewFields[i], which is the i-th
    // column named in the statement and is bound to parameter i + 1, because SQLite counts
    // parameters from 1. Entries that are not set keep their default and are stored as null.
    std::vector<TFieldValue> values(ReviewFieldCount);
    auto set = [&](int index, TFieldValue value) {
      values[static_cast<std::size_t>(index)] = std::move(value);
    };
    // A value is widened to 64 bits by name so that the field value holds an integer; an unset one
    // gives the default field value, which is null.
    auto integer = [](Int v) { return v ? TFieldValue(std::int64_t{*v}) : TFieldValue(); };
    set(ReviewFieldIndex("Title"), row.Title);
    set(ReviewFieldIndex("ISBN"), row.Isbn);
    if (!row.Author.empty()) set(ReviewFieldIndex("Author"), row.Author);
    if (!row.Publisher.empty()) set(ReviewFieldIndex("Publisher"), row.Publisher);
    // The four ratings follow Level in the record, in the order of Ratings.
    const int level = ReviewFieldIndex("Level");
    set(level, integer(row.Level));
    for (int i = 0; i < 4; ++i) set(level + 1 + i, integer(row.Ratings[i]));
    if (row.Price) set(ReviewFieldIndex("Price"), *row.Price);
    // Builds the two lists side by side with a comma before each entry but the first. Three fields
    // named A, B and C would give "A, B, C" and "?, ?, ?".
    std::string columns, params;
    for (int i = 0; i < ReviewFieldCount; ++i) {
      columns += std::string(i ? ", " : "") + ReviewFields[i].Name;
      params += i ? ", ?" : "?";
    }
    sqlite3 *db = Open(SQLITE_OPEN_READWRITE);
    {
      // The inner block ends the statement's life before the connection is closed. sqlite3_close
      // refuses with SQLITE_BUSY while a statement of the connection is still unfinalized, and the
      // file would stay open.
      TSqliteStmt insert(db, "INSERT INTO tomeview (" + columns + ") VALUES (" + params + ")");
      // A fatal assertion returns from this function only. The constructor's loop still goes on to
      // its next row.
      ASSERT_TRUE(insert) << sqlite3_errmsg(db);
      for (int i = 0; i < ReviewFieldCount; ++i)
        insert.BindValue(i + 1, values[static_cast<std::size_t>(i)], ReviewFields[i].DataType);
      EXPECT_EQ(insert.Step(), SQLITE_DONE) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
  }

  // Runs SQL with the schema's checks off, as a program that ignores them would.
  void WriteUnchecked(const char *sql) {
    sqlite3 *db = Open(SQLITE_OPEN_READWRITE);
    EXPECT_EQ(sqlite3_exec(db,
                           (std::string("PRAGMA ignore_check_constraints = ON; ") + sql).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // One column of every row, in table order, "null" for null.
  std::vector<std::string> Column(const char *name) const {
    // NAME is pasted into the statement as it stands, so it may be an expression as well as a
    // column: "typeof(ISBN) || hex(ISBN)" tells a blob from a text with the same bytes. It must
    // come from the test itself, since it is not quoted.
    sqlite3 *db = Open(SQLITE_OPEN_READONLY);
    std::vector<std::string> values;
    {
      // The cast turns numbers into text so that one vector type fits all columns. Coalesce then
      // replaces null, because a null and an empty string would otherwise be hard to tell apart in
      // the result.
      TSqliteStmt select(db, std::string("SELECT coalesce(CAST(") + name +
                                 " AS TEXT), 'null') FROM tomeview ORDER BY RecId");
      EXPECT_TRUE(select) << sqlite3_errmsg(db);
      while (select && select.Step() == SQLITE_ROW) values.push_back(select.ColumnText(0));
    }
    sqlite3_close(db);
    return values;
  }

  // The bytes stored in the Cover field of the first row ("" for none).
  QByteArray FirstCover() const {
    // A std::string carries the picture because it keeps its length and so holds zero bytes. The
    // conversion to QByteArray goes by that length too, which lets the tests compare the result
    // byte for byte with a file.
    sqlite3 *db = Open(SQLITE_OPEN_READONLY);
    std::string cover;
    {
      TSqliteStmt select(db, "SELECT Cover FROM tomeview ORDER BY RecId LIMIT 1");
      EXPECT_TRUE(select) << sqlite3_errmsg(db);
      if (select && select.Step() == SQLITE_ROW)
        cover = select.ColumnBlob(0);
      else
        ADD_FAILURE() << "the table holds no row";
    }
    sqlite3_close(db);
    return QByteArray::fromStdString(cover);
  }

private:
  // The flags leave out SQLITE_OPEN_CREATE, so a missing file is an error here and not a new empty
  // database. The caller owns the handle and has to close it.
  sqlite3 *Open(int flags) const {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(File().toUtf8().constData(), &db, flags, nullptr), SQLITE_OK);
    return db;
  }
  // The directory and the table in it are deleted with this object. Locals are destroyed in
  // reverse order, so a window created after its TTableDir is gone before the directory is.
  QTemporaryDir Dir;
};

// Undoes what CreateBookForm set up: the startup given for testing is withdrawn, then the window
// is deleted. As the deleter of a unique_ptr it also runs when a failed ASSERT leaves the test
// early.
struct TFormDeleter {
  void operator()(TBookForm *form) const {
    SetProcessStartupForTesting(nullptr);
    delete form;
  }
};
using TFormPtr = std::unique_ptr<TBookForm, TFormDeleter>;

// The window as the program builds it, with the program file in Dir and the
// given first argument. Engine (optional) replaces SQLite.
TFormPtr CreateBookForm(const QString &dir, const QString &argument, TDbEngine *engine = nullptr) {
  // An English locale's separators, whatever the machine's locale says.
  CurrencySettings().ThousandSeparator = u',';
  CurrencySettings().DecimalSeparator = u'.';
  // The startup names a program file, not a table: the window works out from this path where its
  // table lies. For an ordinary directory that is DIR itself, for a system directory such as
  // /usr/bin it is the user's data directory.
  TBookStartup startup{argument, dir + "/bookreviews"};
  SetProcessStartupForTesting(&startup);
  TFormPtr form(new TBookForm(nullptr));
  // The engine has to be in place between construction and CompleteCreation, because the latter
  // opens the table. When this function returns, the first record is already on display or the
  // failure has already been reported.
  if (engine) form->Table1->SetEngine(engine);
  form->CompleteCreation();
  return form;
}

// Qt gives keyboard focus only to controls of the active window, so tests that use SetFocus or
// keys call this first, and again after a message box has closed. A failed wait ends this helper
// only, not the test.
void ShowAndActivate(TBookForm *form) {
  form->Show();
  QApplication::setActiveWindow(form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}

// Sends a mouse press and release to the middle of the button, so the navigator's own hit testing
// is exercised, which BtnClick skips. With buttons 25 pixels wide, Next spans 50 to 75 in the
// browsing window and is clicked at x = 62. A hidden button fails the test; a disabled one takes
// the click without effect.
void ClickNavigator(TBookForm *form, TNavigateBtn button) {
  const TRect r = form->DBNavigator->ButtonRect(button);
  ASSERT_GT(r.Width(), 0) << "button " << button << " is hidden";
  QTest::mouseClick(form->DBNavigator, Qt::LeftButton, {},
                    QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// The index counts from 0 while ratings count from 1: index 3 is the button for rating 4. It
// agrees with the group's ItemIndex, which the display test checks button by button.
QRadioButton *RatingButton(TRadioGroup *group, int index) {
  return group->findChildren<QRadioButton *>().at(index);
}

// The order matches TStored::Ratings, so tests index both with the same i.
std::vector<TRadioGroup *> Groups(TBookForm *form) {
  return {form->RadioGroup1, form->RadioGroup2, form->RadioGroup3, form->RadioGroup4};
}

// The single-line boxes only. The memo and the picture are separate classes and are checked on
// their own where a test needs them.
std::vector<TDBEdit *> Edits(TBookForm *form) {
  return {form->EditTitle,     form->EditAuthor, form->EditISBN,
          form->EditPublisher, form->EditPrice,  form->EditCode};
}

// The directory is substituted last, so a percent sign in it cannot be taken for one of the other
// markers. For "/tmp/x", 3 and 5 the result is "(3/5)    /tmp/x/tomeview.db    ", with four blanks
// in the middle and four at the end. It fits short paths only, because long ones are shown
// shortened.
QString Caption(const QString &dir, int recNo, int count) {
  return QString("(%1/%2)    %3/tomeview.db    ").arg(recNo).arg(count).arg(dir);
}

// Columns of Image (between x0 and x1, rows y0..y1) that hold ink: pixels
// clearly darker than the background.
std::vector<bool> InkColumns(const QImage &image, int x0, int x1, int y0, int y1) {
  // The result is indexed from x0, so ink[0] is column x0 of the image; x1 and y1 are not
  // included. An x1 at or left of x0 gives an empty vector.
  std::vector<bool> ink(static_cast<std::size_t>(std::max(0, x1 - x0)), false);
  // The top left pixel is taken as the background, so the image must not have text or a frame
  // there. A pixel is ink when its grey value is more than 60 below it: on a background of 240,
  // anything under 180.
  const int background = qGray(image.pixel(0, 0));
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (qGray(image.pixel(x, y)) < background - 60) ink[static_cast<std::size_t>(x - x0)] = true;
  return ink;
}

// One bit for each button, with bit 0 for the first. Four visible buttons of 25 pixels and one
// more pixel make the navigator 101 wide.
constexpr TButtonSet kBrowseButtons = 0x000F; // First, Prior, Next, Last
// Bits 0 to 4 and 7 to 9 are set and bits 5 and 6 are clear. That leaves eight visible buttons,
// and 8 * 25 + 1 gives the width of 201 that the mode test expects.
constexpr TButtonSet kEditorButtons = 0x039F; // ... and Insert, Post, Cancel, Refresh

} // namespace

// ---------------------------------------------------------------------------
// TableRecNo and the status caption

TEST(TableRecNo, NumbersByTheEnginesNumberingKind) {
  struct Row {
    const char *Name;
    int Kind;
    int Records;
    std::vector<std::int32_t> Physical; // empty: 1, 2, 3, ...
    int Moves;                          // Next clicks from the first record
    std::int32_t Expected;
  };
  // Moves counts steps from the first record, so three moves in a sequence table end on record 4.
  // With physical numbers 10, 20, 35, 70 two moves end on the third record, whose own number is
  // 35. Kinds that are neither give 0 wherever the cursor stands, while the caption still shows
  // the real record count, as in "(0/5)".
  const Row rows[] = {
      {"sequence numbers: the fourth of 57", nkSequence, 57, {}, 3, 4},
      {"physical numbers with gaps", nkPhysical, 4, {10, 20, 35, 70}, 2, 35},
      {"neither kind (-1)", -1, 5, {}, 2, 0},
      {"neither kind (-7)", -7, 5, {}, 4, 0},
  };
  QTemporaryDir dir;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryTable data;
    // The definitions come from the review record itself, because the window refuses a table whose
    // fields differ from it.
    data.Defs = ReviewFieldDefs();
    data.NumberingKind = row.Kind;
    data.PhysicalNumbers = row.Physical;
    for (int i = 0; i < row.Records; ++i) {
      TRecordValues values(data.Defs.size());
      values[ReviewFieldIndex("ISBN")] = std::string("isbn");
      values[ReviewFieldIndex("Title")] = "Title " + std::to_string(i);
      data.Rows.push_back(values);
    }
    // The table data and the engine are declared before the window, so they are still there while
    // the window is destroyed and closes its table.
    TMemoryEngine engine(data);
    // The log must exist before the window is created, since opening the table is part of the
    // creation and its errors are reported then.
    TErrorLog errors;
    TFormPtr form = CreateBookForm(dir.path(), EditorModeCode(), &engine);
    // BtnClick acts without a mouse event, so the window does not have to be shown for these rows.
    for (int i = 0; i < row.Moves; ++i) form->DBNavigator->BtnClick(nbNext);
    EXPECT_EQ(TableRecNo(form->Table1), row.Expected);
    EXPECT_EQ(form->Panel1->Caption(), Caption(dir.path(), row.Expected, row.Records));
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
}

TEST(TableRecNo, ClosedTableFailsWithoutAskingTheEngine) {
  TMemoryTable data;
  data.Defs = ReviewFieldDefs();
  TMemoryEngine engine(data);
  TTable table(nullptr);
  table.SetEngine(&engine);
  table.SetTableName("tomeview.db");
  // The table has an engine and a name but was not opened. TableRecNo has to notice that itself;
  // FAIL is reached only if it returns a number.
  try {
    TableRecNo(&table);
    FAIL() << "no error on a closed table";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
  }
  // The engine counts its calls in the table data it was given. Zero means that the check for a
  // closed table comes before any question to the engine, and also that setting the engine and the
  // name asked it nothing.
  EXPECT_EQ(data.Calls, 0);
}

TEST(StatusCaption, ExactFormatOnARealTable) {
  // Five rows made from the defaults are enough here: only the record number and the count matter.
  TTableDir table(std::vector<TStored>(5));
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), "");
  // Before the first display the caption is empty; opening shows record 1.
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 1, 5));
  form->DBNavigator->BtnClick(nbNext);
  form->DBNavigator->BtnClick(nbNext);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 3, 5));
  form->DBNavigator->BtnClick(nbLast);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 5, 5));
  EXPECT_EQ(form->Panel1->Alignment(), taRightJustify);
  EXPECT_TRUE(form->Panel1->Font()->Style() & fsBold);
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

// Fixed fault: a long program directory pushed the record numbers out at
// the left of the right-justified caption.
TEST(StatusCaption, ALongPathLosesItsMiddleAndKeepsTheNumbers) {
  // Three nested directories of 70 characters each add over 200 characters to the path. Each name
  // alone stays well within the usual limit of 255 for a file name, so the directories can be
  // created.
  QTemporaryDir base;
  const QString dir =
      base.path() + "/" + QString(70, 'a') + "/" + QString(70, 'b') + "/" + QString(70, 'c');
  ASSERT_TRUE(QDir().mkpath(dir));
  QProcess tool;
  tool.start(TOMEVIEW_PATH, {"sample", dir});
  ASSERT_TRUE(tool.waitForFinished(-1));
  ASSERT_EQ(tool.exitCode(), 0);
  // Both modes are tried because the editor's navigator is 201 pixels wide and the browser's 101,
  // which leaves the caption different room.
  for (const QString &argument : {QString(), QString(EditorModeCode())}) {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(dir, argument);
    const QString caption = form->Panel1->Caption();
    // The count is read from the table, as this test does not fix how many records the tool's
    // sample has.
    const QString count = QString::number(form->Table1->RecordCount());
    EXPECT_TRUE(caption.startsWith("(1/" + count + ")    ")) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith("tomeview.db    ")) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QChar(0x2026))) << caption.toStdString();
    // What the caption drops is still available: the hint holds the whole path.
    EXPECT_EQ(form->Panel1->Hint(), dir + "/tomeview.db");
    // On screen the text starts right of the navigator, with room to spare.
    ShowAndActivate(form.get());
    // The search for ink covers the navigator's rows, from two pixels right of the navigator to
    // two pixels short of the panel's edge, which keeps both borders out of the measurement.
    const QImage image = form->Panel1->grab().toImage();
    const int navigatorRight = form->DBNavigator->Left() + form->DBNavigator->Width();
    const std::vector<bool> ink =
        InkColumns(image, navigatorRight + 2, image.width() - 2, form->DBNavigator->Top(),
                   form->DBNavigator->Top() + form->DBNavigator->Height());
    const auto first = std::find(ink.begin(), ink.end(), true);
    ASSERT_NE(first, ink.end());
    // The first inked column must be at index 4 or later. Together with the two pixels skipped
    // before, that puts at least six pixels between the navigator and the text.
    EXPECT_GE(first - ink.begin(), 4) << "the caption runs up to the navigator";
  }
}

TEST(StatusCaption, EmptyTableShowsRecordZero) {
  struct Row {
    const char *Name;
    QString Argument;
    bool InsertEnabled;
  };
  // The two modes differ in one point on an empty table: one open for writing can take a first
  // record, so Insert is enabled, while the four moves have nowhere to go in either mode.
  for (const Row &row : {Row{"read-only", "", false}, Row{"editor", EditorModeCode(), true}}) {
    SCOPED_TRACE(row.Name);
    TTableDir table;
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), row.Argument);
    EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 0, 0));
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast})
      EXPECT_FALSE(form->DBNavigator->ButtonEnabled(b)) << "button " << b;
    EXPECT_EQ(form->DBNavigator->ButtonEnabled(nbInsert), row.InsertEnabled);
    for (TRadioGroup *group : Groups(form.get())) EXPECT_EQ(group->Caption(), "0");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
}

// ---------------------------------------------------------------------------
// Modes

TEST(Modes, OnlyTheExactCodeStartsEditorMode) {
  struct Row {
    const char *Name;
    QString Argument;
    bool Editor;
  };
  // The near misses are derived from the code, so the table stays right if the code changes. The
  // two case rows hold only while the code mixes upper and lower case letters: otherwise one of
  // them would equal the code.
  const QString code = EditorModeCode();
  const Row rows[] = {
      {"no argument", "", false},
      {"another code", "Ed.Kay", false},
      {"lower case", code.toLower(), false},
      {"upper case", code.toUpper(), false},
      {"a prefix", code.left(code.size() - 1), false},
      {"a trailing blank", code + " ", false},
      {"the code", code, true},
  };
  TTableDir table(std::vector<TStored>(2));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), row.Argument);
    const bool ro = !row.Editor;
    // The lock is 1 during the whole life of a read-only window and back at 0 in an editor's
    // window once its first record is displayed. The same value is expected when the table could
    // not be opened.
    EXPECT_EQ(form->UpdateLock(), ro ? 1 : 0);
    EXPECT_EQ(form->Table1->ReadOnly(), ro);
    EXPECT_EQ(form->DataSource1->AutoEdit(), !ro);
    EXPECT_EQ(form->DBNavigator->VisibleButtons(), ro ? kBrowseButtons : kEditorButtons);
    EXPECT_EQ(form->DBNavigator->Width(), ro ? 101 : 201);
    int x = 0;
    // Walks the buttons in their numbering and advances x only for visible ones, so the visible
    // buttons have to stand side by side without gaps. In the editor's navigator the first button
    // after the hidden bits 5 and 6 is expected at 125, right behind the five before it.
    for (int b = 0; b < NavButtonCount; ++b) {
      const TRect r = form->DBNavigator->ButtonRect(static_cast<TNavigateBtn>(b));
      if (!form->DBNavigator->ButtonVisible(static_cast<TNavigateBtn>(b))) continue;
      EXPECT_EQ(r.Left, x) << "button " << b;
      EXPECT_EQ(r.Width(), 25) << "button " << b;
      x += 25;
    }
    for (TDBEdit *edit : Edits(form.get()))
      EXPECT_EQ(edit->ReadOnly(), ro) << edit->Name().toStdString();
    EXPECT_EQ(form->DBImage1->ReadOnly(), ro);
    EXPECT_EQ(form->DBMemo1->ReadOnly(), ro);
    EXPECT_EQ(form->LevelComboBox->Enabled(), !ro);
    for (TRadioGroup *group : Groups(form.get())) EXPECT_EQ(group->Enabled(), !ro);
    EXPECT_EQ(form->DBNavigator->ButtonEnabled(nbNext), true);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
}

TEST(Modes, ReadOnlyWindowRefusesTypingAndClicksAndLeavesTheFileAlone) {
  TTableDir table({Review(1, {1, 2, 3, 4}), TStored{}});
  const QByteArray before = table.Bytes();
  {
    // The window lives in this block and is destroyed before the file is read again. Anything
    // written while it closes would therefore show in the comparison too.
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), "");
    ShowAndActivate(form.get());
    form->EditTitle->SetFocus();
    // The keys go to the Qt line edit inside the box, which is the widget that receives them when
    // a user types.
    QTest::keyClicks(form->EditTitle->findChild<QLineEdit *>(), "xyz");
    EXPECT_EQ(form->EditTitle->Text(), "A Title");
    // The click aims at rating 5 while the record holds 1, so an accepted click would show as a
    // changed index.
    QTest::mouseClick(RatingButton(form->RadioGroup1, 4), Qt::LeftButton);
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 0);
    form->DataOnScreenChanged(form->RadioGroup1); // even a click that got through
    EXPECT_EQ(form->Table1->State(), dsBrowse);
    ClickNavigator(form.get(), nbNext);
    ClickNavigator(form.get(), nbFirst);
    EXPECT_EQ(form->Table1->State(), dsBrowse);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  EXPECT_EQ(table.Bytes(), before);
}

// ---------------------------------------------------------------------------
// Ratings and level on screen

TEST(Display, RatingsAndLevelFromStoredValues) {
  struct Row {
    const char *Name;
    TStored Stored;
    int Indexes[4];
    const char *Titles[4];
    int LevelIndex;
  };
  // A rating from 1 to 5 selects the item one below it, so 4 gives index 3. Anything above 5
  // selects the last item and anything below 1 none, yet the group's caption keeps the stored
  // number: 7 shows item 4 under the title "7". The level is treated differently: a level of 7 is
  // not moved to the end of the list but selects nothing.
  const Row rows[] = {
      {"4/2/5/3, level 2", Review(2, {4, 2, 5, 3}), {3, 1, 4, 2}, {"4", "2", "5", "3"}, 1},
      {"7 selects the last item", Review(3, {7, 1, 5, 6}), {4, 0, 4, 4}, {"7", "1", "5", "6"}, 2},
      {"0 and negative select nothing",
       Review(0, {0, -1, -3, 0}),
       {-1, -1, -1, -1},
       {"0", "-1", "-3", "0"},
       -1},
      {"empty fields read as 0", Review({}), {-1, -1, -1, -1}, {"0", "0", "0", "0"}, -1},
      {"a level beyond the list",
       Review(7, {1, {}, 2, {}}),
       {0, -1, 1, -1},
       {"1", "0", "2", "0"},
       -1},
      {"a negative level", Review(-2), {-1, -1, -1, -1}, {"0", "0", "0", "0"}, -1},
  };
  // All rows go into one table in this order, so moving to the next record moves to the next row
  // of expectations. The table is written once and one window shows all the cases.
  std::vector<TStored> stored;
  for (const Row &row : rows) stored.push_back(row.Stored);
  TTableDir table(stored);
  const QByteArray before = table.Bytes();
  {
    TErrorLog errors;
    // Editor mode: the mode in which a display could write, were it taken for a click.
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    int clicksSeen = 0;
    for (const Row &row : rows) {
      SCOPED_TRACE(row.Name);
      const std::vector<TRadioGroup *> groups = Groups(form.get());
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i]->ItemIndex(), row.Indexes[i]) << "group " << i + 1;
        EXPECT_EQ(groups[i]->Caption(), row.Titles[i]) << "group " << i + 1;
        // Compares each button with the expected index. That proves that exactly one is checked,
        // or none when the index is -1.
        for (int b = 0; b < 5; ++b)
          EXPECT_EQ(RatingButton(groups[i], b)->isChecked(), b == row.Indexes[i]);
      }
      EXPECT_EQ(form->LevelComboBox->ItemIndex(), row.LevelIndex);
      EXPECT_EQ(form->LevelComboBox->Text(),
                row.LevelIndex >= 0 ? form->LevelComboBox->Items()[row.LevelIndex] : "");
      // Navigating writes nothing back: the record is only browsed.
      EXPECT_EQ(form->Table1->State(), dsBrowse);
      EXPECT_EQ(form->UpdateLock(), 0);
      // The click after the last row finds no further record and changes nothing. It is counted
      // like the others, which makes six.
      ClickNavigator(form.get(), nbNext);
      ++clicksSeen;
    }
    EXPECT_EQ(clicksSeen, 6);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  EXPECT_EQ(table.Bytes(), before);
}

TEST(Display, AClickWritesAllFiveValuesBack) {
  // Both reviews start with all five numbers null. This makes the difference between null and a
  // written 0 visible, and the second one shows that only the clicked record is touched.
  TTableDir table({Review({}), Review({}, {}, {}, "Second")});
  {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    QTest::mouseClick(RatingButton(form->RadioGroup2, 3), Qt::LeftButton); // "Good"
    EXPECT_EQ(form->Table1->State(), dsEdit);
    // The fourth button stands for rating 4. The other four numbers have nothing chosen on screen
    // and are written as 0, so they are no longer null although the user did not touch them.
    EXPECT_EQ(form->Table1QualityOfWriting->AsInteger(), 4);
    for (TField *f : std::initializer_list<TField *>{
             form->Table1TechnicalContentsQuality, form->Table1ValueForMoney,
             form->Table1OverallAssessment, form->Table1Level}) {
      EXPECT_FALSE(f->IsNull()) << f->FieldName().toStdString();
      EXPECT_EQ(f->AsInteger(), 0) << f->FieldName().toStdString();
    }
    const char *titles[] = {"0", "4", "0", "0"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Groups(form.get())[i]->Caption(), titles[i]);
    // A click on the selected button is no click: nothing changes.
    QTest::mouseClick(RatingButton(form->RadioGroup2, 3), Qt::LeftButton);
    EXPECT_EQ(form->RadioGroup2->ItemIndex(), 3);
    // The level list, chosen with the keyboard as a user does, writes too.
    form->LevelComboBox->SetFocus();
    // With no level chosen the list stands at index -1. One press of Down selects index 0, which
    // is stored as level 1.
    QTest::keyClick(form->LevelComboBox->findChild<QComboBox *>(), Qt::Key_Down);
    EXPECT_EQ(form->LevelComboBox->ItemIndex(), 0);
    EXPECT_EQ(form->Table1Level->AsInteger(), 1);
    ClickNavigator(form.get(), nbPost);
    EXPECT_EQ(form->Table1->State(), dsBrowse);
    EXPECT_EQ(form->RadioGroup2->Caption(), "4");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  EXPECT_EQ(table.Column("QualityOfWriting"), (std::vector<std::string>{"4", "null"}));
  EXPECT_EQ(table.Column("TechnicalContentsQuality"), (std::vector<std::string>{"0", "null"}));
  EXPECT_EQ(table.Column("Level"), (std::vector<std::string>{"1", "null"}));
}

// A record another program stored without the schema's checks: a click on a
// rating writes all five numbers into the record, but the post stores only the
// rating that changed; the level, price and ISBN stay as they were stored.
TEST(Display, AClickKeepsStoredValuesTheRecordCannotHold) {
  TTableDir table({Review({})});
  // Level gets text that is no whole number, Price text that is no amount, and ISBN a blob in
  // place of text. None of the three can be held in the record's field as it is stored.
  table.WriteUnchecked("UPDATE tomeview SET Level = '2x', Price = 'abc', ISBN = x'39373830'");
  {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    QTest::mouseClick(RatingButton(form->RadioGroup2, 4), Qt::LeftButton); // "Best"
    ClickNavigator(form.get(), nbPost);
    EXPECT_EQ(form->Table1->State(), dsBrowse);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  EXPECT_EQ(table.Column("QualityOfWriting"), (std::vector<std::string>{"5"}));
  EXPECT_EQ(table.Column("Level"), (std::vector<std::string>{"2x"}));
  EXPECT_EQ(table.Column("Price"), (std::vector<std::string>{"abc"}));
  // The type is read together with the bytes: as plain text the column could not show whether the
  // blob had been turned into a string.
  EXPECT_EQ(table.Column("typeof(ISBN) || hex(ISBN)"), (std::vector<std::string>{"blob39373830"}));
  EXPECT_EQ(table.Column("TechnicalContentsQuality"), (std::vector<std::string>{"0"}))
      << "a rating shown as none is stored as 0, as the window always did";
}

TEST(Display, InsertShowsAnEmptyRecord) {
  TTableDir table({Review(2, {4, 2, 5, 3})});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  ClickNavigator(form.get(), nbInsert);
  EXPECT_EQ(form->Table1->State(), dsInsert);
  for (TRadioGroup *group : Groups(form.get())) {
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_EQ(group->Caption(), "0");
  }
  EXPECT_EQ(form->LevelComboBox->ItemIndex(), -1);
  for (TDBEdit *edit : Edits(form.get())) EXPECT_EQ(edit->Text(), "") << edit->Name().toStdString();
  EXPECT_TRUE(form->DBNavigator->ButtonEnabled(nbPost));
  EXPECT_TRUE(form->DBNavigator->ButtonEnabled(nbCancel));
  // Cancel has to load the controls from the stored record again. Rating 4 returns to the first
  // group's title and level 2 to index 1.
  ClickNavigator(form.get(), nbCancel);
  EXPECT_EQ(form->RadioGroup1->Caption(), "4");
  EXPECT_EQ(form->LevelComboBox->ItemIndex(), 1);
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

TEST(Display, FocusMovesToThePanelOnlyOnceTheWindowShows) {
  TTableDir table(std::vector<TStored>(3));
  TErrorLog errors;
  // Focusing a hidden window fails: had the first display tried, the error
  // would have been reported here.
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 1, 3));
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  ShowAndActivate(form.get());
  form->EditAuthor->SetFocus();
  ASSERT_TRUE(form->EditAuthor->Focused());
  // Moving to another record displays it as the creation did, but the window is visible now, so
  // the display takes the focus away from the author box.
  ClickNavigator(form.get(), nbNext);
  EXPECT_TRUE(form->Panel1->Focused());
  EXPECT_FALSE(form->EditAuthor->Focused());
}

// ---------------------------------------------------------------------------
// Posting and price display

TEST(Post, RequiredFieldsKeepTheRecordInEditing) {
  struct Row {
    const char *Name;
    const char *Title;
    const char *Isbn;
    const char *Message;
    const char *Focused;
  };
  // When both fields are empty only one message appears, for the field declared first. Each row
  // names the box that must have the focus afterwards, which belongs to the field in the message.
  const Row rows[] = {
      {"both empty: ISBN is declared first", "", "", "Field 'ISBN' must have a value", "EditISBN"},
      {"no ISBN", "Typed Title", "", "Field 'ISBN' must have a value", "EditISBN"},
      {"no title", "", "1-2", "Field 'Title' must have a value", "EditTitle"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TTableDir table({TStored{}});
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    ClickNavigator(form.get(), nbInsert);
    for (auto [edit, text] :
         {std::pair{form->EditTitle, row.Title}, std::pair{form->EditISBN, row.Isbn}}) {
      edit->SetFocus();
      QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
    }
    // The focus is first put on a box that no row expects. Finding it on the named box afterwards
    // is then the work of the refused post and not a leftover of the typing.
    form->EditAuthor->SetFocus();
    ClickNavigator(form.get(), nbPost);
    EXPECT_EQ(errors.Messages, QStringList{row.Message});
    EXPECT_EQ(form->Table1->State(), dsInsert);
    TWinControl *focused = dynamic_cast<TWinControl *>(form->FindComponent(row.Focused));
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->Focused())
        << "focus is on "
        << (FindControl(QApplication::focusWidget())
                ? FindControl(QApplication::focusWidget())->Name().toStdString()
                : "nothing");
    // A refused post must not cost the user any text: the title still stands in its box as typed.
    EXPECT_EQ(form->EditTitle->Text(), row.Title);
  }
}

TEST(Post, ATypedReviewLandsInTheFile) {
  TTableDir table({TStored{}});
  {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    ClickNavigator(form.get(), nbInsert);
    // Title and ISBN are here because the post needs them. Price and code are here because what is
    // typed and what is stored or shown differ: 12.5 is shown as "$ 12.50", and a single O becomes
    // the whole word.
    const std::pair<TDBEdit *, const char *> typed[] = {
        {form->EditTitle, "Posted Title"},
        {form->EditISBN, "9-9"},
        {form->EditPrice, "12.5"},
        {form->EditCode, "O"}}; // the shortcut for "On-line"
    for (auto [edit, text] : typed) {
      edit->SetFocus();
      QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
    }
    // No other box is focused between typing the code and this click. The post therefore has to
    // take in the text of the last box as well, which the check of the Code column confirms.
    ClickNavigator(form.get(), nbPost);
    EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 2));
    EXPECT_EQ(form->EditPrice->Text(), "$ 12.50");
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  EXPECT_EQ(table.Column("Title"), (std::vector<std::string>{"A Title", "Posted Title"}));
  EXPECT_EQ(table.Column("Price"), (std::vector<std::string>{"null", "12.5"}));
  EXPECT_EQ(table.Column("Code"), (std::vector<std::string>{"null", "On-line"}));
}

// Closing the window (the window manager's close) with a record in editing:
// the record is posted as a move would post it; a record the table refuses
// keeps the window open with the error, and nothing in the file changes.
TEST(Post, ClosingTheWindowKeepsTheRecordBeingEdited) {
  const struct {
    const char *name;
    const char *append; // typed at the end of the title; null: the title is cleared
    QStringList errors;
    bool closes;
    std::vector<std::string> titles;
  } cases[] = {
      {"an edited title is posted", " Kept", {}, true, {"A Title Kept"}},
      {"a record the table refuses keeps the window open",
       nullptr,
       {"Field 'Title' must have a value"},
       false,
       {"A Title"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TTableDir table({TStored{}});
    const QByteArray before = table.Bytes();
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
      ShowAndActivate(form.get());
      form->EditTitle->SetFocus();
      QLineEdit *title = form->EditTitle->findChild<QLineEdit *>();
      if (c.append) {
        // End puts the caret behind the stored title, so the typed text extends it: "A Title" and
        // " Kept" give "A Title Kept".
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, c.append);
      } else {
        // Backspace over the selection removes the whole title at once and leaves the required
        // field empty.
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Backspace);
      }
      // Checks that the typing really started an edit. Without it the close would have nothing to
      // post and the first case would prove nothing.
      ASSERT_EQ(form->Table1->State(), dsEdit);
      QCloseEvent close;
      // sendEvent delivers the event before it returns, so the post or its refusal, and the hiding
      // of the window, can be checked right after it.
      QApplication::sendEvent(form.get(), &close);
      EXPECT_EQ(errors.Messages, c.errors);
      EXPECT_EQ(form->isVisible(), !c.closes);
      if (!c.closes) {
        EXPECT_EQ(table.Bytes(), before);
        // Cancel discards the edit; then the window closes.
        ClickNavigator(form.get(), nbCancel);
        QApplication::sendEvent(form.get(), &close);
        EXPECT_FALSE(form->isVisible());
      }
    }
    EXPECT_EQ(table.Column("Title"), c.titles);
  }
}

TEST(Price, CurrencySettingsWhileBrowsingAndEditing) {
  struct Row {
    const char *Name;
    std::optional<double> Price;
    const char *Browsing;
    const char *Editing;
  };
  // While browsing, the price has the currency string, a thousands separator and two decimals;
  // while editing, the plain number with two decimals. A null price is an empty box in both forms,
  // whereas a stored 0 is a real price and reads "$ 0.00".
  const Row rows[] = {
      {"empty", std::nullopt, "", ""},
      {"zero", 0.0, "$ 0.00", "0.00"},
      {"1234.5", 1234.5, "$ 1,234.50", "1234.50"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    TTableDir table({Review({}, {}, row.Price), Review({})});
    for (bool editor : {true, false}) {
      SCOPED_TRACE(editor ? "editor mode" : "read-only mode");
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), editor ? EditorModeCode() : "");
      // CreateBookForm sets only the two separators, so these three values have to be right by
      // other means. The currency string brings its own blank, and format 0 puts it in front of
      // the amount without adding another.
      EXPECT_EQ(CurrencySettings().CurrencyString, "$ ");
      EXPECT_EQ(CurrencySettings().CurrencyFormat, 0);
      EXPECT_EQ(CurrencySettings().CurrencyDecimals, 2);
      ShowAndActivate(form.get());
      EXPECT_EQ(form->EditPrice->Text(), row.Browsing);
      form->EditPrice->SetFocus();
      // A table that cannot be modified keeps the display form in the box.
      EXPECT_EQ(form->EditPrice->Text(), editor ? row.Editing : row.Browsing);
      // Leaving the box without typing restores the display form. It must not start an edit
      // either, or merely passing through the price would leave a record to be posted.
      form->EditTitle->SetFocus();
      EXPECT_EQ(form->EditPrice->Text(), row.Browsing);
      EXPECT_EQ(form->Table1->State(), dsBrowse);
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    }
  }
}

// Fixed fault: a locale whose negative layout puts the currency after the
// amount showed a negative price as "-1,234.50$ " beside "$ 1,234.50".
TEST(Price, ANegativePriceReadsAsMoneyLikeAPositiveOne) {
  // Each row pairs a locale's layout with what the window must show for -1234.5. The layouts with
  // a minus sign all come out as "-$ 1,234.50" and the ones with parentheses as "($ 1,234.50)":
  // the locale keeps its choice of sign, but the currency stands in front.
  const struct {
    const char *locale; // the locale's negative layout
    int layout;
    const char *shown;
  } rows[] = {
      {"-1$", 5, "-$ 1,234.50"}, {"-1 $", 8, "-$ 1,234.50"},  {"1-$", 6, "-$ 1,234.50"},
      {"-$1", 1, "-$ 1,234.50"}, {"($1)", 0, "($ 1,234.50)"}, {"(1 $)", 15, "($ 1,234.50)"},
  };
  // The currency settings are shared by the whole process, so the layout is saved here and put
  // back at the end for the tests that follow.
  const int before = CurrencySettings().NegCurrFormat;
  TTableDir table({Review({}, {}, -1234.5)});
  for (const auto &row : rows) {
    SCOPED_TRACE(row.locale);
    // The layout is set before the window is created, because the price is already formatted
    // during the creation.
    CurrencySettings().NegCurrFormat = row.layout;
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), "");
    EXPECT_EQ(form->EditPrice->Text(), row.shown);
  }
  CurrencySettings().NegCurrFormat = before;
}

// ---------------------------------------------------------------------------
// A table that cannot be opened

TEST(OpenFailure, TheWindowOpensWithoutRecords) {
  struct Row {
    const char *Name;
    bool CreateTable;
    bool HoldTable; // another holder has the table open exclusively
    bool Advice;    // an information box says where the table belongs instead of an error
  };
  for (const Row &row :
       {Row{"missing file", false, false, true}, Row{"opened elsewhere", true, true, false}}) {
    SCOPED_TRACE(row.Name);
    QTemporaryDir emptyDir;
    // Optional, since one row needs a directory without a table. That row uses the empty directory
    // instead.
    std::optional<TTableDir> table;
    if (row.CreateTable) table.emplace(std::vector<TStored>(2));
    const QString dir = table ? table->Path() : emptyDir.path();
    // The holder is a table of its own, independent of the window. The exclusive mode has to be
    // chosen before it is opened, and in the row without a table it stays closed.
    TTable holder(nullptr);
    if (row.HoldTable) {
      holder.SetDatabaseName(dir);
      holder.SetTableName("tomeview.db");
      holder.SetExclusive(true);
      holder.Open();
    }
    const QByteArray before = table ? table->Bytes() : QByteArray();
    TErrorLog errors;
    // Answers message boxes in place of a user. It must exist before the window, as the advice
    // appears during the creation and a modal box would otherwise wait with nobody to close it.
    TBoxCloser closer;
    TFormPtr form = CreateBookForm(dir, "");
    // A missing table is explained in a box and reports no error; a table held by somebody else
    // reports one error. The same number is expected again after the click below, because a
    // disabled button must not try the table.
    const int shown = row.Advice ? 0 : 1;
    ASSERT_EQ(errors.Messages.size(), shown);
    if (row.Advice) {
      ASSERT_EQ(closer.Boxes().size(), 1u);
      EXPECT_TRUE(closer.Boxes()[0].Text.contains(dir + "/tomeview.db"))
          << closer.Boxes()[0].Text.toStdString();
    } else {
      EXPECT_TRUE(errors.Messages[0].contains("tomeview.db")) << errors.Messages[0].toStdString();
    }
    EXPECT_FALSE(form->Table1->Active());
    EXPECT_EQ(form->Panel1->Caption(), "");
    for (int b = 0; b < NavButtonCount; ++b)
      EXPECT_FALSE(form->DBNavigator->ButtonEnabled(static_cast<TNavigateBtn>(b))) << b;
    // The mode was set before the opening and stays.
    EXPECT_EQ(form->UpdateLock(), 1);
    EXPECT_EQ(form->DBNavigator->Width(), 101);
    EXPECT_FALSE(form->RadioGroup1->Enabled());
    ShowAndActivate(form.get());
    ClickNavigator(form.get(), nbNext);
    EXPECT_EQ(errors.Messages.size(), shown);
    if (table) {
      holder.Close();
      EXPECT_EQ(table->Bytes(), before);
    }
  }
}

// An installed program keeps its table in the user's data directory, also
// when the user may write beside it (root may write to /usr/bin); a program
// in a directory of the user's keeps it beside itself.
TEST(TableLocation, SystemDirectoriesKeepNoTable) {
  QTemporaryDir own, dataHome;
  const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
  // Points the data directory at a temporary one, so that the expected path is known and the real
  // one of the user running the tests plays no part.
  qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
  const QString data = dataHome.path() + "/bookreviews/";
  // The expected directories end in a slash, so a file name can be appended directly. The last row
  // is the only one that keeps the table beside the program.
  const struct {
    const char *Name;
    QString Program;
    QString Directory;
  } rows[] = {
      {"/usr/bin", "/usr/bin/bookreviews", data},
      {"/usr/local/bin", "/usr/local/bin/bookreviews", data},
      {"/bin", "/bin/bookreviews", data},
      {"/opt", "/opt/tomeview/bin/bookreviews", data},
      {"a directory of the user's", own.path() + "/bookreviews", own.path() + "/"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    const TTableLocation location = ReviewTableLocation(row.Program);
    EXPECT_EQ(location.Directory, row.Directory);
    EXPECT_EQ(location.BesideProgram, row.Directory != data);
  }
  // Puts the variable back for the tests that follow. If it was not set before it is now empty,
  // which the XDG base directory rules treat like unset.
  qputenv("XDG_DATA_HOME", oldDataHome);
}

// A first run: no table where the program looks. An editor is offered an
// empty table there (a "No" leaves the window empty and creates nothing); a
// browser is told where the table belongs and how to make one. A program in a
// system directory looks in the user's data directory, which is made when
// the editor accepts.
TEST(FirstRun, NoTableYet) {
  struct Row {
    const char *Name;
    bool Editor;
    bool SystemProgram; // the program lies in /usr/bin, so the table belongs in the data directory
    QMessageBox::StandardButton Answer;
    bool Created;
    const char *Advice; // the box's text holds this (besides the path)
  };
  // The answer matters to the editor's rows, where a question is asked; a browser only gets
  // information to confirm. So Created is true exactly where an editor answered Yes.
  const Row rows[] = {
      {"editor accepts", true, false, QMessageBox::Yes, true, "Create an empty table there?"},
      {"editor declines", true, false, QMessageBox::No, false, "Create an empty table there?"},
      {"editor accepts in the data directory", true, true, QMessageBox::Yes, true,
       "Create an empty table there?"},
      {"browser", false, false, QMessageBox::Ok, false, "tomeview sample "},
      {"browser of a system install", false, true, QMessageBox::Ok, false, "mkdir -p "},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    QTemporaryDir programDir, dataHome;
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    // The place where the table is expected, worked out independently of the program. The
    // "bookreviews" directory inside the data directory does not exist yet, so accepting has to
    // create it as well.
    const QString tableDir =
        row.SystemProgram ? dataHome.path() + "/bookreviews" : programDir.path();
    TErrorLog errors;
    TBoxCloser closer;
    // The answer is set before the window is created, because the question is asked during the
    // creation.
    closer.Answer(row.Answer);
    // /usr/bin is only the place the program claims to be in. The table belongs in the data
    // directory then.
    TFormPtr form = CreateBookForm(row.SystemProgram ? "/usr/bin" : programDir.path(),
                                   row.Editor ? EditorModeCode() : "");
    // The variable is put back as soon as the window has settled on its table, and before the
    // first fatal assertion, which could leave the function.
    qputenv("XDG_DATA_HOME", oldDataHome);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    ASSERT_EQ(closer.Boxes().size(), 1u);
    const TShownBox box = closer.Boxes()[0];
    EXPECT_EQ(box.Title, row.Editor ? "Confirm" : "Information");
    EXPECT_TRUE(box.Text.contains(tableDir + "/tomeview.db")) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(row.Advice)) << box.Text.toStdString();
    EXPECT_EQ(QFile::exists(tableDir + "/tomeview.db"), row.Created);
    EXPECT_EQ(form->Table1->Active(), row.Created);
    // A table just created has to be opened at once and stand ready for a first record, without
    // the program being started again.
    if (row.Created) {
      EXPECT_EQ(form->Table1->RecordCount(), 0);
      EXPECT_EQ(form->Panel1->Caption(), Caption(tableDir, 0, 0));
      EXPECT_TRUE(form->DBNavigator->ButtonEnabled(nbInsert));
    } else {
      EXPECT_EQ(form->Panel1->Caption(), "");
    }
  }
}

// A table whose fields differ from the review record: refused as a whole,
// with a message naming the table and the field, never shown cut or misread.
TEST(OpenFailure, ATableThatDoesNotMatchTheRecordIsRefused) {
  struct Row {
    const char *Name;
    const char *Field;      // the field that differs
    const char *ColumnType; // its declared type in the table; null: no such column
    const char *Message;    // after "Table '<path>'"
  };
  // The wide title, the title without a length and the text price differ in the declared type
  // alone; the tables hold no rows. The refusal must therefore come from comparing the
  // definitions, before any value is read.
  const Row rows[] = {
      {"no cover", "Cover", nullptr, " has no field 'Cover'"},
      {"a wider title", "Title", "VARCHAR(100)",
       ": field 'Title' holds up to 100 characters, more than the 64 characters declared for it"},
      {"a title of any length", "Title", "VARCHAR",
       ": field 'Title' holds text of any length, more than the 64 characters declared for it"},
      {"a price as text", "Price", "VARCHAR(12)", ": field 'Price' holds text, not money amounts"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Name);
    QTemporaryDir dir;
    // The table is built by hand rather than by the tool, because the tool makes tables that
    // match. All fields are declared as the record wants them except the one the row names.
    std::string sql = "CREATE TABLE tomeview (RecId INTEGER PRIMARY KEY";
    for (const TReviewField &f : ReviewFields) {
      // The four types named here have a fixed declaration. All others are taken as text and get
      // their length from the record, so a field of size 64 becomes VARCHAR(64).
      const char *type = f.DataType == ftSmallint   ? "SMALLINT"
                         : f.DataType == ftCurrency ? "CURRENCY DOUBLE"
                         : f.DataType == ftMemo     ? "MEMO TEXT"
                         : f.DataType == ftGraphic  ? "GRAPHIC BLOB"
                                                    : nullptr;
      std::string declared = type ? type : "VARCHAR(" + std::to_string(f.Size) + ")";
      if (std::string(f.Name) == row.Field) {
        // A row without a column type leaves the field out of the table altogether.
        if (!row.ColumnType) continue;
        declared = row.ColumnType;
      }
      sql += std::string(", ") + f.Name + " " + declared;
    }
    sql += ")";
    sqlite3 *db = nullptr;
    // Plain sqlite3_open creates the file when it is missing, which is wanted here, in contrast to
    // the helper in TTableDir.
    ASSERT_EQ(sqlite3_open((dir.path() + "/tomeview.db").toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    TErrorLog errors;
    TFormPtr form = CreateBookForm(dir.path(), EditorModeCode());
    EXPECT_EQ(errors.Messages, QStringList{"Table '" + dir.path() + "/tomeview.db'" + row.Message});
    EXPECT_FALSE(form->Table1->Active());
    EXPECT_EQ(form->Panel1->Caption(), "");
  }
}

// ---------------------------------------------------------------------------
// Keyboard order

TEST(Keyboard, TabFollowsTheDataControlsOrder) {
  TTableDir table({Review(1, {1, 2, 3, 4})});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  const std::vector<TWinControl *> order = {
      form->EditTitle,     form->EditAuthor,  form->EditISBN,    form->EditPublisher,
      form->EditPrice,     form->EditCode,    form->DBImage1,    form->DBMemo1,
      form->LevelComboBox, form->RadioGroup1, form->RadioGroup2, form->RadioGroup3,
      form->RadioGroup4};
  form->EditTitle->SetFocus();
  for (std::size_t i = 1; i < order.size(); ++i) {
    // The key goes to the widget that has Qt's focus, which for a compound control such as a radio
    // group is a part inside it. FindControl leads back from that part to the control the list
    // names.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    TControl *focused = FindControl(QApplication::focusWidget());
    // Fatal on purpose: after one wrong stop the rest of the walk would be off as well and only
    // repeat the failure.
    ASSERT_EQ(focused, order[i]) << "after " << order[i - 1]->Name().toStdString() << " came "
                                 << (focused ? focused->Name().toStdString() : "nothing");
  }
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

// ---------------------------------------------------------------------------
// Commands: the code shortcuts, the popup menu, the about window, the boxes

namespace {

// The Qt editor inside a data box. Keys are sent to it, and its own text can be compared with what
// the box reports.
QLineEdit *Line(TDBEdit *edit) {
  return edit->findChild<QLineEdit *>();
}

// The about windows alive now.
std::vector<TSplash *> SplashWindows() {
  std::vector<TSplash *> windows;
  // Qt's list also holds hidden windows. The test for visibility leaves out an about window that
  // is closed but not yet deleted.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *splash = dynamic_cast<TSplash *>(w); splash && splash->isVisible())
      windows.push_back(splash);
  return windows;
}

} // namespace

TEST(Commands, CodeShortcutsFillOnlyAnEmptyBox) {
  // Only the capitals C, D, N and O are replaced, and only while the box is empty. In "NO" the N
  // becomes "None" first; the box is filled then, so the O is appended as typed and gives "NoneO".
  const struct {
    const char *name;
    const char *typed;
    const char *shown;
  } rows[] = {
      {"C", "C", "CD-ROM"},
      {"D", "D", "Disk"},
      {"N", "N", "None"},
      {"O", "O", "On-line"},
      {"lower-case c is typed", "c", "c"},
      {"another letter is typed", "X", "X"},
      {"C after text is typed", "AC", "AC"},
      {"a filled box takes the next shortcut letter as typed", "NO", "NoneO"},
  };
  TTableDir table({TStored{}});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // A new record for each row starts with an empty code box, which the shortcuts depend on.
    // Cancel at the end of the row drops it, so nothing reaches the file.
    ClickNavigator(form.get(), nbInsert);
    form->EditCode->SetFocus();
    QTest::keyClicks(Line(form->EditCode), row.typed);
    EXPECT_EQ(form->EditCode->Text(), row.shown);
    // The box and the editor inside it are compared separately, since a replacement made in only
    // one of them would leave the screen and the data apart.
    EXPECT_EQ(Line(form->EditCode)->text(), row.shown);
    ClickNavigator(form.get(), nbCancel);
  }
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

TEST(Commands, AShortcutOnABrowsedRecordFailsWhenTheBoxIsLeft) {
  for (bool editor : {true, false}) {
    SCOPED_TRACE(editor ? "editor mode before any edit" : "read-only mode");
    TTableDir table({TStored{}});
    const QByteArray before = table.Bytes();
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), editor ? EditorModeCode() : "");
      ShowAndActivate(form.get());
      form->EditCode->SetFocus();
      // The shortcut fills the box even where typing is refused, because it does not go through
      // the start of an edit. The text then waits in a box whose record is only browsed, and
      // leaving the box is the moment it should go into the field.
      QTest::keyClicks(Line(form->EditCode), "O");
      EXPECT_EQ(form->EditCode->Text(), "On-line");
      EXPECT_EQ(form->Table1->State(), dsBrowse) << "the shortcut starts no edit";
      form->EditTitle->SetFocus();
      EXPECT_EQ(errors.Messages, QStringList{"Dataset not in edit or insert mode"});
      EXPECT_TRUE(form->EditCode->Focused()) << "the focus returns to the box";
      QTest::keyClick(Line(form->EditCode), Qt::Key_Escape);
      EXPECT_EQ(form->EditCode->Text(), "") << "Escape restores the box from the field";
      form->EditTitle->SetFocus();
      // Still the one message from before: after Escape the box has nothing to hand over, so it
      // can be left without an error.
      EXPECT_EQ(errors.Messages.size(), 1);
    }
    EXPECT_EQ(table.Bytes(), before);
  }
}

TEST(Commands, PopupMenuItemsAndAccessKeys) {
  TTableDir table({TStored{}});
  TFormPtr form = CreateBookForm(table.Path(), "");
  // In the captions an ampersand marks the access key, a single hyphen is a separating line, and a
  // tab sets the shortcut apart from the text.
  QStringList captions;
  for (int i = 0; i < form->PopupMenu1->Items()->Count(); ++i)
    captions << form->PopupMenu1->Items()->Items(i)->Caption();
  const QString reviewer = QString::fromUtf8(ReviewerName());
  EXPECT_EQ(captions,
            (QStringList{"&About...", "The &Vantor Magazine...", "Tomeview on the &WWW...", "-",
                         "&" + reviewer + " (aka " + ReviewerNickname() + ")...", "-",
                         "&Find...\tCtrl+F"}));
  EXPECT_TRUE(form->N1->IsLine());
  EXPECT_EQ(form->Panel1->PopupMenu(), form->PopupMenu1);
  EXPECT_EQ(form->Image1->PopupMenu(), form->PopupMenu1);

  // A right click opens the menu over the panel, not over the navigator's
  // buttons that sit on it.
  ShowAndActivate(form.get());
  const struct {
    const char *name;
    TControl *target;
    bool opens;
  } clicks[] = {{"panel", form->Panel1, true}, {"navigator", form->DBNavigator, false}};
  for (const auto &click : clicks) {
    bool opened = false;
    // The timer is started before the click because an open menu may hold up the caller until it
    // closes. It looks for a menu 50 ms later, notes it and closes it, which lets the test go on.
    QTimer::singleShot(50, [&] {
      if (QWidget *popup = QApplication::activePopupWidget()) {
        opened = true;
        popup->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            click.target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(click.target, &event);
    // Waits longer than the timer's 50 ms. Over the navigator no menu holds up the test, and the
    // timer must have run while the variable it refers to still exists.
    QTest::qWait(100);
    EXPECT_EQ(opened, click.opens) << click.name;
  }
}

TEST(Commands, AboutAndMagazineWindowsOpenAsNewWindows) {
  TTableDir table({TStored{}});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), "");
  ShowAndActivate(form.get());
  const struct {
    // Each way of opening is a function, so that the row can be carried out twice. The height
    // tells the windows apart: 303 for the about window and 260 for the magazine's.
    const char *name;
    std::function<void()> open;
    int height;
  } rows[] = {
      {"double click on Image1",
       [&] { QTest::mouseDClick(form->Image1, Qt::LeftButton, {}, QPoint(30, 20)); }, 303},
      {"About1", [&] { form->About1->Click(); }, 303},
      {"TheVantorMagazine1", [&] { form->TheVantorMagazine1->Click(); }, 260},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Each row has to start without such a window, or the counts of one below would mean nothing.
    ASSERT_TRUE(SplashWindows().empty());
    row.open();
    std::vector<TSplash *> opened = SplashWindows();
    ASSERT_EQ(opened.size(), 1u);
    TSplash *about = opened[0];
    EXPECT_EQ(about->Owner(), nullptr);
    EXPECT_EQ(about->ClientHeight(), row.height);
    // A QPointer becomes null when its object is destroyed. The test can thus tell a deleted
    // window from one that is merely hidden, which matters because the window has no owner to
    // delete it.
    QPointer<QWidget> alive(about);
    // A window can lose activation only after it has had it. Without this wait the second opening
    // might come too early to close the first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    // A second opening is a window of its own; it takes over and the first,
    // deactivated, closes.
    row.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    opened = SplashWindows();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0], about);
    // A click on the main window deactivates it, which closes it.
    QPointer<QWidget> second(opened[0]);
    ASSERT_TRUE(QTest::qWaitForWindowActive(opened[0]));
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
  }
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

TEST(Commands, InformationBoxesShowTheirLines) {
  TTableDir table({TStored{}});
  TFormPtr form = CreateBookForm(table.Path(), "");
  // The settings are bytes in UTF-8 and are converted as such, so that letters outside ASCII
  // compare correctly.
  auto setting = [](const char *value) { return QString::fromUtf8(value); };
  const struct {
    const char *name;
    TMenuItem *item;
    QStringList lines; // "*" stands for a line that only has to be there
  } rows[] = {
      {"Reviewer1",
       form->Reviewer1,
       {"*", "*", "*", "", setting(ReviewerName()) + " (aka " + setting(ReviewerNickname()) + ")",
        setting(ReviewerStreet()), setting(ReviewerTown()), setting(ReviewerCountry())}},
      {"TomeviewontheWWW1", form->TomeviewontheWWW1, {"*", setting(UpdatesAddress()), "*"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TBoxCloser closer;
    row.item->Click();
    ASSERT_EQ(closer.Boxes().size(), 1u);
    const TShownBox box = closer.Boxes()[0];
    EXPECT_EQ(box.Title, "Information");
    const QStringList lines = box.Text.split(u'\n');
    // Fatal, because the loop below uses the same index in both lists and needs them to be equally
    // long.
    ASSERT_EQ(lines.size(), row.lines.size()) << box.Text.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
      if (row.lines[i] != "*") {
        EXPECT_EQ(lines[i], row.lines[i]) << "line " << i;
      }
    }
  }
  // The invitation names the reviewer's account.
  TBoxCloser closer;
  form->Reviewer1->Click();
  ASSERT_EQ(closer.Boxes().size(), 1u);
  EXPECT_TRUE(closer.Boxes()[0].Text.contains(setting(ReviewerAccount())));
}

// ---------------------------------------------------------------------------
// Cover loading through the real file dialog

namespace {

// A bitmap file of a given colour in Dir; returns its bytes.
QByteArray WriteBitmap(const QString &path, QColor colour) {
  // One colour over the whole picture lets a test check any single pixel. The bytes are read back
  // from the disk, as they are what the cover field is later compared with.
  QImage image(24, 32, QImage::Format_RGB32);
  image.fill(colour);
  EXPECT_TRUE(image.save(path, "BMP"));
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Cover, ADoubleClickLoadsABitmapWhereThereIsNone) {
  TTableDir table({TStored{}});
  QTemporaryDir pictures;
  const QByteArray bytes = WriteBitmap(pictures.path() + "/scan.bmp", Qt::darkCyan);
  {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
    ShowAndActivate(form.get());
    // Typed without its extension: the dialog's default extension finds it.
    TFileDialogAnswer answer(pictures.path() + "/scan");
    QTest::mouseDClick(form->DBImage1, Qt::LeftButton, {}, QPoint(50, 50));
    // Fatal when no dialog appeared, since the checks below read what was recorded from it.
    ASSERT_EQ(answer.Seen, 1);
    EXPECT_EQ(answer.Title, "Book Cover Bitmap");
    // The bitmap filter first, then every picture the reader decodes, then any file.
    ASSERT_EQ(answer.Filters.size(), 3) << answer.Filters.join("; ").toStdString();
    EXPECT_EQ(answer.Filters[0], "bitmap files (*.bmp)");
    const QString offered = answer.Filters[1];
    const qsizetype open = offered.indexOf(u'(');
    // Takes the part between the parentheses. In "picture files (*.png *.jpg)", 27 characters long
    // with the parenthesis at 14, that is 11 characters from position 15, and the split gives two
    // patterns. Whole patterns are compared, so "*.jpg" cannot be satisfied by part of another.
    const QStringList patterns = offered.mid(open + 1, offered.size() - open - 2).split(u' ');
    EXPECT_TRUE(offered.startsWith("picture files (")) << offered.toStdString();
    for (const char *pattern : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"})
      EXPECT_TRUE(patterns.contains(pattern)) << pattern << " in " << offered.toStdString();
    EXPECT_EQ(answer.Filters[2], "all files (*)");
    EXPECT_EQ(form->Table1->State(), dsEdit) << "the record stays in editing";
    EXPECT_EQ(form->DBImage1->Picture().pixelColor(5, 5), QColor(Qt::darkCyan));
    ClickNavigator(form.get(), nbPost);
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();

    // Over the cover now there, a double click does nothing.
    TFileDialogAnswer none(pictures.path() + "/scan");
    QTest::mouseDClick(form->DBImage1, Qt::LeftButton, {}, QPoint(50, 50));
    // Gives a dialog whose opening was only queued the chance to appear, so that the zero below is
    // a real result.
    QApplication::processEvents();
    EXPECT_EQ(none.Seen, 0);
    EXPECT_EQ(form->Table1->State(), dsBrowse);

    // A plain Delete or Backspace on the focused cover takes nothing off the
    // record; Shift+Delete cuts it to the clipboard, and Cancel puts it back.
    ShowAndActivate(form.get());
    form->DBImage1->SetFocus();
    ASSERT_TRUE(form->DBImage1->Focused());
    QTest::keyClick(form->DBImage1, Qt::Key_Delete);
    QTest::keyClick(form->DBImage1, Qt::Key_Backspace);
    EXPECT_EQ(form->Table1->State(), dsBrowse);
    EXPECT_FALSE(form->DBImage1->Picture().isNull());
    // The cut is an edit like any other: it puts the record into editing, and Cancel can still
    // take it back.
    QTest::keyClick(form->DBImage1, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(form->DBImage1->Picture().isNull());
    EXPECT_EQ(form->Table1->State(), dsEdit);
    EXPECT_EQ(QApplication::clipboard()->image().pixelColor(5, 5), QColor(Qt::darkCyan));
    ClickNavigator(form.get(), nbCancel);
    EXPECT_FALSE(form->DBImage1->Picture().isNull());
  }
  // The field holds the file's own bytes and not a picture encoded anew. The cut that was
  // cancelled has left them alone too.
  EXPECT_EQ(table.FirstCover(), bytes);
}

TEST(Cover, FailurePathsLoadNothing) {
  QTemporaryDir pictures;
  WriteBitmap(pictures.path() + "/scan.bmp", Qt::darkCyan);
  // The name passes the bitmap filter but the content is plain text, so only an attempt to read
  // the picture can find out.
  QFile notPicture(pictures.path() + "/notes.bmp");
  ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
  notPicture.write("plain text, no picture");
  notPicture.close();
  // An empty answer stands for a dialog that was cancelled. In read-only mode the dialog still
  // opens, and the refusal comes only when the chosen file is to go into the record.
  const struct {
    const char *name;
    bool editor;
    QString answer;
    QStringList messages;
  } rows[] = {
      {"cancelled", true, "", {}},
      {"read-only mode",
       false,
       pictures.path() + "/scan.bmp",
       {"Cannot modify a read-only dataset"}},
      {"not a picture",
       true,
       pictures.path() + "/notes.bmp",
       {"File \"" + pictures.path() + "/notes.bmp\" does not hold a valid picture"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TTableDir table({TStored{}});
    const QByteArray before = table.Bytes();
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), row.editor ? EditorModeCode() : "");
      ShowAndActivate(form.get());
      TFileDialogAnswer answer(row.answer);
      QTest::mouseDClick(form->DBImage1, Qt::LeftButton, {}, QPoint(50, 50));
      EXPECT_EQ(answer.Seen, 1) << "the dialog shows in every mode";
      EXPECT_EQ(errors.Messages, row.messages);
      EXPECT_TRUE(form->DBImage1->Picture().isNull());
      EXPECT_TRUE(form->Table1Cover->IsNull());
      // The browsing navigator has no Cancel button, and clicking a hidden button fails the test.
      // That row clicks First instead, which changes nothing.
      ClickNavigator(form.get(), row.editor ? nbCancel : nbFirst);
    }
    EXPECT_EQ(table.Bytes(), before);
  }
}

// ---------------------------------------------------------------------------
// The fixed layout at the default fonts, read on pixels

TEST(Layout, RatingLabelsKeepTheirWholeText) {
  TTableDir table({Review(2, {4, 2, 5, 3})});
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  for (TLabel *label : {form->Label9, form->Label10, form->Label11, form->Label12}) {
    const QImage image = label->grab().toImage();
    const std::vector<bool> ink = InkColumns(image, 0, image.width(), 0, image.height());
    // Right-justified: text that does not fit loses its first letter at the
    // left edge.
    EXPECT_FALSE(ink.front() || ink[1]) << label->Caption().toStdString() << " is cut";
    // Guards the check before it: a label that painted nothing would have clean edges as well.
    EXPECT_TRUE(std::find(ink.begin(), ink.end(), true) != ink.end());
  }
}

// Fixed fault: the items of a radio group took the desktop's default font,
// not the group's, and "Good" ran into the next circle of its 47-pixel column.
TEST(Layout, RadioItemsStayClearOfTheNextCircle) {
  TTableDir table({Review(2, {4, 2, 5, 3})});
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  for (TRadioGroup *group : Groups(form.get())) {
    const QImage image = group->grab().toImage();
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    ASSERT_EQ(buttons.size(), 5);
    for (int i = 0; i + 1 < buttons.size(); ++i) {
      const QRect item = buttons[i]->geometry(), next = buttons[i + 1]->geometry();
      // The strip runs from the left edge of the item to four columns into the next one, where the
      // next circle begins. With items at 0 and 47 it covers columns 0 to 50: the first 47 belong
      // to this item, the last four to the next circle.
      const std::vector<bool> ink =
          InkColumns(image, item.left(), next.left() + 4, item.top(), item.bottom());
      // The last ink of this item's text, then the first of the next circle.
      int last = -1;
      for (int x = 0; x < next.left() - item.left(); ++x)
        if (ink[static_cast<std::size_t>(x)]) last = x;
      int first = -1;
      // Stops at the first inked column, as the condition on first ends the loop.
      for (int x = next.left() - item.left(); x < static_cast<int>(ink.size()) && first < 0; ++x)
        if (ink[static_cast<std::size_t>(x)]) first = x;
      // Both have to be found. A missing text or circle would otherwise leave -1 and make the
      // distance below meaningless.
      ASSERT_GE(last, 0);
      ASSERT_GE(first, 0);
      // A distance of 3 means two blank columns between text and circle: ink last at 44 and first
      // at 47 is just enough.
      EXPECT_GE(first - last, 3) << group->Name().toStdString() << ": \""
                                 << buttons[i]->text().toStdString()
                                 << "\" runs into the next circle";
    }
  }
}

TEST(Cover, PicturesOfOtherFormatsLoadAsTheFileHoldsThem) {
  QTemporaryDir pictures;
  // Name and format are given separately, which makes it possible to write a PNG under a name
  // ending in ".bmp".
  const auto write = [&](const QString &name, const char *format, QColor colour) {
    QImage image(24, 32, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(pictures.path() + "/" + name, format)) << name.toStdString();
    QFile f(pictures.path() + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  // The last row shows that the content decides how a picture is decoded, not the extension of its
  // name.
  const struct {
    const char *name;
    QString file;
    const char *format;
  } rows[] = {
      {"PNG", "scan.png", "PNG"},
      {"JPEG", "photo.jpg", "JPEG"},
      {"a PNG whose name says bitmap", "misnamed.bmp", "PNG"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QByteArray bytes = write(row.file, row.format, Qt::darkRed);
    ASSERT_FALSE(bytes.isEmpty());
    TTableDir table({TStored{}});
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
      ShowAndActivate(form.get());
      TFileDialogAnswer answer(pictures.path() + "/" + row.file);
      QTest::mouseDClick(form->DBImage1, Qt::LeftButton, {}, QPoint(50, 50));
      ASSERT_EQ(answer.Seen, 1);
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
      const QColor shown = form->DBImage1->Picture().pixelColor(5, 5);
      // JPEG is lossy: near the colour written is enough.
      EXPECT_NEAR(shown.red(), QColor(Qt::darkRed).red(), 8);
      EXPECT_NEAR(shown.green(), 0, 8);
      EXPECT_NEAR(shown.blue(), 0, 8);
      ClickNavigator(form.get(), nbPost);
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    }
    // Compared after the window is gone. For the JPEG this also shows that the picture was not
    // compressed a second time.
    EXPECT_EQ(table.FirstCover(), bytes) << "stored as the file holds it";
  }
}

// ---------------------------------------------------------------------------
// Finding a review

namespace {

// The default ISBN is shared by all the reviews that do not name one, so a search by ISBN can be
// aimed at the one review that does.
TStored Titled(std::string title, std::string author = {}, std::string publisher = {},
               std::string isbn = "0-00-000000-0") {
  TStored stored;
  stored.Title = std::move(title);
  stored.Author = std::move(author);
  stored.Publisher = std::move(publisher);
  stored.Isbn = std::move(isbn);
  return stored;
}

// A key pressed in the window, to its focused control.
void PressKey(TBookForm *form, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  // Asks the window for its focus widget, not the application. The window remembers it even while
  // it is not active, as after a question has closed.
  QWidget *focus = form->focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, key, modifiers);
}

} // namespace

TEST(Find, KeysMoveToMatchingReviewsInBothModes) {
  // The word "emile" matches twice, in the title of review 2 with an accent and in the publisher
  // of review 4 in capitals. The other searches have one match each: the author of review 5 and
  // the ISBN of review 3.
  const std::vector<TStored> reviews = {
      Titled("Cooking Basics", "Ann Stone"),
      Titled("Émile's Garden", "Bob Reed"),
      Titled("Stars", "Cy Moon", "", "978-3-16148410-0"),
      Titled("Weeds", "Dee Fry", "EMILE PRESS"),
      Titled("Other", "Zoë Adams"),
  };
  const struct {
    const char *name;
    QString argument;
  } modes[] = {{"read-only", ""}, {"editor", EditorModeCode()}};
  for (const auto &mode : modes) {
    SCOPED_TRACE(mode.name);
    TTableDir table(reviews);
    const QByteArray before = table.Bytes();
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), mode.argument);
      ShowAndActivate(form.get());
      TInputQueryAnswer questions;
      TBoxCloser boxes;
      const auto at = [&](int recNo) { return Caption(table.Path(), recNo, 5); };

      // Each key, and where it leaves the window: title and publisher match,
      // letter case and accents ignored, the search wrapping at either end.
      questions.Answer("emile");
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
      EXPECT_EQ(form->Panel1->Caption(), at(2)) << "Ctrl+F";
      PressKey(form.get(), Qt::Key_F3);
      EXPECT_EQ(form->Panel1->Caption(), at(4)) << "F3";
      PressKey(form.get(), Qt::Key_F3);
      EXPECT_EQ(form->Panel1->Caption(), at(2)) << "F3 wraps past the last review";
      PressKey(form.get(), Qt::Key_F3, Qt::ShiftModifier);
      EXPECT_EQ(form->Panel1->Caption(), at(4)) << "Shift+F3 wraps past the first";
      EXPECT_EQ(form->EditTitle->Text(), "Weeds");

      // The author, an ISBN as typed with or without hyphens.
      questions.Answer("ZOE");
      form->Find1->Click();
      EXPECT_EQ(form->Panel1->Caption(), at(5)) << "the menu's Find...";
      // A run of digits from the middle of the ISBN is enough; the search does not need its
      // beginning.
      questions.Answer("148410");
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
      EXPECT_EQ(form->Panel1->Caption(), at(3)) << "ISBN";

      // A text no review holds: said, and the window stays.
      questions.Answer("no such review");
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
      EXPECT_EQ(form->Panel1->Caption(), at(3));
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].Text, "No review holds \"no such review\".");
      // F3 repeats the last text even though it found nothing, so the same message appears a
      // second time.
      PressKey(form.get(), Qt::Key_F3);
      EXPECT_EQ(form->Panel1->Caption(), at(3));
      EXPECT_EQ(boxes.Boxes().size(), 2u);

      // A cancelled question changes nothing; each question offers the last text.
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
      EXPECT_EQ(form->Panel1->Caption(), at(3));
      // Five questions for the five uses of Find, the last without an answer prepared. The F3 keys
      // are not among them, as they ask nothing.
      EXPECT_EQ(questions.Titles, QStringList(5, "Find"));
      // Each question starts with the text of the one before, including a text that was not found.
      // The first has nothing to offer.
      EXPECT_EQ(questions.Starting, (QStringList{"", "emile", "ZOE", "148410", "no such review"}));
      EXPECT_EQ(form->Table1->State(), dsBrowse);
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    }
    EXPECT_EQ(table.Bytes(), before) << "finding writes nothing";
  }
}

TEST(Find, AReviewPostedSinceTheFirstFindIsFound) {
  TTableDir table({Titled("First"), Titled("Second")});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  TInputQueryAnswer questions;
  TBoxCloser boxes;
  questions.Answer("second");
  PressKey(form.get(), Qt::Key_F, Qt::ControlModifier); // builds the index
  ASSERT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 2));
  ShowAndActivate(form.get()); // offscreen, the question's end leaves no window active

  // A title changed, and a review added, after the index was built.
  form->EditTitle->SetFocus();
  QLineEdit *title = form->EditTitle->findChild<QLineEdit *>();
  title->selectAll();
  QTest::keyClicks(title, "Renamed");
  ClickNavigator(form.get(), nbPost);
  ClickNavigator(form.get(), nbInsert);
  // This ISBN has a correct check digit and no other review here uses it, so posting raises no
  // warning box, which the loop at the end would report.
  for (auto [edit, text] : {std::pair{form->EditTitle, "Second edition"},
                            std::pair{form->EditISBN, "978-3-16148410-0"}}) {
    edit->SetFocus();
    QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
  }
  ClickNavigator(form.get(), nbPost);
  // Back to review 1, so that the next F3 passes review 2 on its way. An index that still held the
  // old title would stop there; only an updated one goes on to review 3.
  ClickNavigator(form.get(), nbFirst);
  PressKey(form.get(), Qt::Key_F3);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 3, 3)) << "the new review";
  questions.Answer("renamed");
  PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 3)) << "the changed title";
  // No box is expected in this test. One that did appear was closed unseen, so its text is
  // reported here as a failure.
  for (const TShownBox &box : boxes.Boxes()) ADD_FAILURE() << box.Text.toStdString();
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
}

// The index lives only while the window holds the table, and nobody else can
// post meanwhile: another program's post (here the sqlite3 shell, which
// ignores the program's lock) is refused, so the index cannot go stale. Once
// the window is closed the post lands, and the next window's first find
// indexes the table afresh and finds it.
TEST(Find, NoOtherProgramPostsBehindTheIndex) {
  TTableDir table({Titled("First"), Titled("Second")});
  // The post comes from a process of its own, since the file locks in question work between
  // processes. It counts as done only when the shell ended normally with exit code 0.
  const auto foreignPost = [&] {
    QProcess shell;
    shell.start("sqlite3", {table.File(), "INSERT INTO tomeview (ISBN, Title) "
                                          "VALUES ('0-00-000000-0', 'Foreign Second');"});
    EXPECT_TRUE(shell.waitForFinished(30000));
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
  };
  for (const QString &mode : {QString(), QString(EditorModeCode())}) {
    SCOPED_TRACE(mode.isEmpty() ? "read-only" : "editor");
    // Read before and after the window only: a file opened and closed by
    // this process would drop the locks the window's engine holds on it.
    const QByteArray before = table.Bytes();
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), mode);
      ShowAndActivate(form.get());
      TInputQueryAnswer questions;
      TBoxCloser boxes;
      questions.Answer("second");
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier); // builds the index
      ASSERT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 2));
      EXPECT_FALSE(foreignPost());
      // With one match in the table the search wraps around to the review it started from. A stop
      // at a third record would mean that the refused post had got through.
      PressKey(form.get(), Qt::Key_F3);
      EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 2));
      for (const TShownBox &box : boxes.Boxes()) ADD_FAILURE() << box.Text.toStdString();
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    }
    EXPECT_EQ(table.Bytes(), before);
  }
  ASSERT_TRUE(foreignPost()) << "the table is free once the window is gone";
  TFormPtr form = CreateBookForm(table.Path(), QString());
  ShowAndActivate(form.get());
  TInputQueryAnswer questions;
  questions.Answer("second");
  PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
  // The first find stops at the review that was there before, so a second step is needed to reach
  // the one added at the end.
  PressKey(form.get(), Qt::Key_F3);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 3, 3)) << "the other program's post";
}

namespace {

// Watches for the find's progress box as it shows: counts the boxes, keeps
// the last one's text and window, and cancels it when told, as a user's click
// on Cancel would (the click is taken at the box's next report).
class TProgressWatch : public QObject {
public:
  // Installed on the application, the filter sees the events of all its objects. The test does not
  // have to know the progress box, which the window creates itself and only for the time of the
  // indexing.
  TProgressWatch() { qApp->installEventFilter(this); }
  ~TProgressWatch() override { qApp->removeEventFilter(this); }

  // Stays in force until the test changes it: each box that shows while it is true is cancelled.
  bool CancelNext = false;
  int Shown = 0;
  QString Text;
  // Only kept to be compared with the window; it is not owned here.
  QWidget *Window = nullptr;

protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    auto *box = qobject_cast<QProgressDialog *>(object);
    if (box && event->type() == QEvent::Show) {
      ++Shown;
      Text = box->labelText();
      Window = box->parentWidget();
      // Queued, because the box is still being shown at this point. The cancel runs when events
      // are next processed, as a real click would.
      if (CancelNext)
        QMetaObject::invokeMethod(box, &QProgressDialog::cancel, Qt::QueuedConnection);
    }
    // False lets the event go on to its object, so watching does not change what the box does.
    return false;
  }
};

} // namespace

// A table big enough to report progress: the index is built on the first
// find, under a box over the window; Cancel stops that find without a word
// and leaves the window where it was, and the next find builds it again.
TEST(Find, ABigTableShowsItsIndexingAndCancelStopsIt) {
  QTemporaryDir dir;
  QProcess tool;
  // Enough reviews to make the index build report progress several times, which the cancel needs
  // in order to be noticed.
  tool.start(TOMEVIEW_PATH, {"sample", dir.path(), "--count", "40000"});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  // Without a delay the box shows however fast the machine builds the index. The end of the test
  // sets -1 again, so that later tests do not run with this value.
  SetIndexProgressDelayForTesting(0);
  {
    TErrorLog errors;
    TFormPtr form = CreateBookForm(dir.path(), QString());
    ShowAndActivate(form.get());
    TInputQueryAnswer questions;
    TBoxCloser boxes;
    TProgressWatch watch;
    // The cancelled find leaves the window on record 1. The second goes to the review at index
    // 39000, which is record 39001 because records count from 1.
    const struct {
      const char *Name;
      bool Cancel;
      int RecNo; // where the find leaves the window
    } rows[] = {
        {"cancelled", true, 1},
        {"built", false, 39001},
    };
    for (const auto &row : rows) {
      SCOPED_TRACE(row.Name);
      watch.CancelNext = row.Cancel;
      const int shown = watch.Shown;
      questions.Answer("g-1039000"); // the generated review at index 39000
      PressKey(form.get(), Qt::Key_F, Qt::ControlModifier);
      // One more box for each of the two rows. In the second row this shows that the cancelled
      // find left no half-built index in use.
      EXPECT_EQ(watch.Shown, shown + 1);
      EXPECT_EQ(watch.Text, "Indexing the reviews...");
      EXPECT_EQ(watch.Window, form.get());
      EXPECT_EQ(form->Panel1->Caption(), Caption(dir.path(), row.RecNo, 40000));
      ShowAndActivate(form.get()); // offscreen, the boxes' end leaves no window active
    }
    PressKey(form.get(), Qt::Key_F3);
    EXPECT_EQ(watch.Shown, 2) << "built once, used again";
    EXPECT_EQ(form->Panel1->Caption(), Caption(dir.path(), 39001, 40000));
    for (const TShownBox &box : boxes.Boxes()) ADD_FAILURE() << box.Text.toStdString();
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  }
  SetIndexProgressDelayForTesting(-1);
}

// ---------------------------------------------------------------------------
// ISBN warnings on post

TEST(IsbnWarning, AWrongOrDoubledIsbnAsksBeforeItIsPosted) {
  // For 0-306-40615-2 the weights 10 to 1 give 27 + 42 + 24 + 24 + 3 + 10 + 2 = 132, a multiple of
  // 11; with a final 3 the sum is 133, so the check digit is wrong. The ISBN-13 row carries the
  // same digits 030640615 between its prefix and its own check digit, and is therefore the same
  // book.
  const struct {
    const char *name;
    const char *isbn;
    QString warning; // empty: no box
  } rows[] = {
      {"a valid ISBN no other review holds", "978-3-16148410-0", ""},
      {"a text that is no ISBN", "draft 7", ""},
      {"a wrong check digit", "0-306-40615-3",
       "The check digit of the ISBN \"0-306-40615-3\" is wrong."},
      {"the same book as ISBN-13", "978-0306-40615-7",
       "Review 1, \"Known Book\", already has the ISBN \"0-306-40615-2\"."},
      {"the same ISBN without hyphens", "0306406152",
       "Review 1, \"Known Book\", already has the ISBN \"0-306-40615-2\"."},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TTableDir table({Titled("Known Book", "", "", "0-306-40615-2")});
    {
      TErrorLog errors;
      TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
      ShowAndActivate(form.get());
      TBoxCloser boxes;
      ClickNavigator(form.get(), nbInsert);
      for (auto [edit, text] :
           {std::pair{form->EditTitle, "New Book"}, std::pair{form->EditISBN, row.isbn}}) {
        edit->SetFocus();
        QTest::keyClicks(edit->findChild<QLineEdit *>(), text);
      }
      // Takes the focus off the ISBN box, so that finding it there after the answer No is the
      // result of going back.
      form->EditAuthor->SetFocus();
      if (!row.warning.isEmpty()) {
        // Going back: nothing stored, the record still in editing, the focus on the ISBN.
        boxes.Answer(QMessageBox::No);
        ClickNavigator(form.get(), nbPost);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Title, "Warning");
        EXPECT_EQ(boxes.Boxes()[0].Text,
                  row.warning + "\n\nPost this review anyway? No goes back to it.");
        EXPECT_EQ(boxes.Boxes()[0].Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(form->Table1->State(), dsInsert);
        // The count is still that of the stored table, so the record being inserted has not
        // reached it.
        EXPECT_EQ(form->Table1->RecordCount(), 1);
        ShowAndActivate(form.get()); // offscreen, the box's end leaves no window active
        EXPECT_TRUE(form->EditISBN->Focused());
        boxes.Answer(QMessageBox::Yes);
      }
      ClickNavigator(form.get(), nbPost);
      // Answering Yes is good for that one post, and No is not remembered. A row with a warning
      // therefore asks twice, once for each click on Post.
      EXPECT_EQ(boxes.Boxes().size(), row.warning.isEmpty() ? 0u : 2u);
      EXPECT_EQ(form->Table1->State(), dsBrowse);
      EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
    }
    // The ISBN is stored as it was typed. Hyphens are ignored for the comparison only and are not
    // removed from the record.
    EXPECT_EQ(table.Column("ISBN"), (std::vector<std::string>{"0-306-40615-2", row.isbn}));
  }
}

TEST(IsbnWarning, AnIsbnLeftAsItWasReadIsNotAskedAgain) {
  // Two reviews already share an ISBN (posted anyway, or by another program).
  TTableDir table({Titled("One", "", "", "0-306-40615-2"), Titled("Two", "", "", "0306406152")});
  TErrorLog errors;
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  TBoxCloser boxes;
  // The edit touches a rating and leaves the ISBN alone. The post goes through without a question
  // although another review holds the same ISBN.
  QTest::mouseClick(RatingButton(form->RadioGroup1, 3), Qt::LeftButton);
  ClickNavigator(form.get(), nbPost);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(form->Table1->State(), dsBrowse);
  EXPECT_EQ(form->Table1TechnicalContentsQuality->AsInteger(), 4);

  // Changing it to another ISBN of the same book asks.
  form->EditISBN->SetFocus();
  QLineEdit *isbn = form->EditISBN->findChild<QLineEdit *>();
  isbn->selectAll();
  QTest::keyClicks(isbn, "978-0306-40615-7");
  boxes.Answer(QMessageBox::No);
  ClickNavigator(form.get(), nbPost);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The warning names review 2 and not review 1, which is the record being edited: it must not
  // count as its own double.
  EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Review 2, \"Two\", already has the ISBN"))
      << boxes.Boxes()[0].Text.toStdString();
  EXPECT_EQ(form->Table1->State(), dsEdit);
  EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join("; ").toStdString();
  ClickNavigator(form.get(), nbCancel);
}

// ---------------------------------------------------------------------------
// The keyboard ring

TEST(FocusRing, TabAndShiftTabWalkEveryStopOfTheWindowAndWrap) {
  // The level list and the rating groups are disabled while browsing and so are no stops. The
  // boxes are read-only but not disabled and stay in the ring, which lets a reader reach and copy
  // their text.
  const QStringList browseRing{"DBNavigator", "EditTitle",     "EditAuthor",
                               "EditISBN",    "EditPublisher", "EditPrice",
                               "EditCode",    "DBImage1",      "DBMemo1"};
  const struct {
    const char *Name;
    QString Argument;
    QStringList Ring;
  } rows[] = {
      {"browsing", QString(), browseRing},
      {"editor mode", EditorModeCode(),
       browseRing + QStringList{"LevelComboBox", "RadioGroup1", "RadioGroup2", "RadioGroup3",
                                "RadioGroup4"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TTableDir table(std::vector<TStored>(2));
    TFormPtr form = CreateBookForm(table.Path(), row.Argument);
    ShowAndActivate(form.get());
    // The walk starts at the navigator, the first name in both lists. The helper follows the ring
    // from there and compares the stops with the names.
    ExpectRing(form->DBNavigator, row.Ring);
  }
}

TEST(FocusRing, TheRatingGroupsFocusSitsOnItsChosenButton) {
  TTableDir table({Review(2, {4, 2, 5, 3})});
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  form->RadioGroup1->SetFocus();
  // The stored rating 4 has chosen the button at index 3, and the focus goes to that one, not to
  // the first of the group.
  EXPECT_EQ(QApplication::focusWidget(), RatingButton(form->RadioGroup1, 3));
  // Within the group an arrow key moves the focus and the choice together, here from index 3 to 2.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(form->RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(QApplication::focusWidget(), RatingButton(form->RadioGroup1, 2));
  EXPECT_TRUE(form->RadioGroup1->Focused());
}

TEST(Keyboard, TheNavigatorMovesThroughTheRecordsAndKeepsTheFocus) {
  TTableDir table(std::vector<TStored>(3));
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  // Tab from where the focus stands in a newly shown window leads to the navigator.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(form->DBNavigator->Focused());
  // Home puts the keyboard's button on First, two Rights on Next.
  QTest::keyClick(form->DBNavigator, Qt::Key_Home);
  QTest::keyClick(form->DBNavigator, Qt::Key_Right);
  QTest::keyClick(form->DBNavigator, Qt::Key_Right);
  QTest::keyClick(form->DBNavigator, Qt::Key_Space);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 2, 3));
  EXPECT_TRUE(form->DBNavigator->Focused());
  // The keyboard's button was left on Next by the move before, so one Right reaches Last. Return
  // presses it just as Space does, and the window goes from record 2 to 3.
  QTest::keyClick(form->DBNavigator, Qt::Key_Right);
  QTest::keyClick(form->DBNavigator, Qt::Key_Return);
  EXPECT_EQ(form->Panel1->Caption(), Caption(table.Path(), 3, 3));
}

TEST(Keyboard, ShiftF10AndTheMenuKeyOpenTheMenuAtTheFocusedControl) {
  TTableDir table(std::vector<TStored>(1));
  TFormPtr form = CreateBookForm(table.Path(), EditorModeCode());
  ShowAndActivate(form.get());
  for (TWinControl *control : std::initializer_list<TWinControl *>{
           form->DBNavigator, form->DBImage1, form->RadioGroup2, form->LevelComboBox}) {
    SCOPED_TRACE(control->Name().toStdString());
    // The closed menu of the row before may leave no window active.
    QApplication::setActiveWindow(form.get());
    control->SetFocus();
    ASSERT_TRUE(control->Focused());
    QPoint shownAt;
    // The handler runs as the menu is about to open, when it has no position yet. The timer of 0
    // ms comes due once the menu is up; it notes the position and closes the menu, without which
    // the key press below might not return.
    form->PopupMenu1->OnPopup = [&shownAt](TObject *) {
      QTimer::singleShot(0, [&shownAt] {
        if (QWidget *menu = QApplication::activePopupWidget()) {
          shownAt = menu->geometry().topLeft();
          menu->close();
        }
      });
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    // The control's rectangle in screen coordinates, which is what the menu's position is given
    // in.
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_TRUE(at.contains(shownAt)) << shownAt.x() << "," << shownAt.y();
  }
}

// ---------------------------------------------------------------------------
// Contrast: every text of the window, measured on its pixels, under the
// light, a dark and a high-contrast palette.

namespace {

// The window's texts: what Qt's widgets and the labels show, the status
// caption right of the navigator and the navigator's enabled glyphs.
std::vector<TTextArea> BookTextAreas(TBookForm *form) {
  std::vector<TTextArea> areas = WidgetTextAreas(form);
  TDBNavigator *nav = form->DBNavigator;
  // The caption's area begins four pixels right of the navigator and keeps four pixels away from
  // the panel's other edges, so that neither buttons nor the panel's border are measured as text.
  const int captionLeft = nav->x() + nav->width() + 4;
  areas.push_back({"status caption", QRect(form->Panel1->mapTo(form, QPoint(captionLeft, 4)),
                                           QSize(form->Panel1->width() - captionLeft - 4,
                                                 form->Panel1->height() - 8))});
  for (TNavigateBtn button : {nbFirst, nbPrior, nbNext, nbLast}) {
    // Three pixels are taken off on each side, which leaves 19 of a button's 25 pixels in width.
    // The frame would otherwise supply a contrast that the glyph itself may not have.
    const TRect r = nav->ButtonRect(button);
    areas.push_back({"navigator button " + std::to_string(button),
                     QRect(nav->mapTo(form, QPoint(r.Left + 3, r.Top + 3)),
                           QSize(r.Width() - 6, r.Height() - 6))});
  }
  return areas;
}

} // namespace

TEST(Contrast, EveryTextReadsUnderEveryPalette) {
  // Three equal reviews, so that there is one in the middle with records on both sides. Its fields
  // are filled to put text into the controls that are measured.
  TStored review = Review(2, {4, 2, 5, 3}, 12.5, "Readable");
  TTableDir table({review, review, review});
  const struct {
    const char *Name;
    QString Argument;
  } modes[] = {{"browsing", QString()}, {"editor mode", EditorModeCode()}};
  // The desktop's theme is there when the window opens, or changes while it
  // shows.
  const char *whens[] = {"set before", "changed while showing"};
  for (const auto &palette : ContrastPalettes()) {
    for (const auto &mode : modes) {
      // The loop variable is a std::string so that the comparison below is made on the text and
      // not on two pointers.
      for (const std::string when : whens) {
        SCOPED_TRACE(std::string(palette.Name) + ", " + mode.Name + ", " + when);
        // The palette is held in an optional because the two cases set it at different moments,
        // before or after the window is created. It is declared before the window and so outlives
        // it, and it ends with each pass.
        std::optional<TScopedPalette> scoped;
        if (when == "set before") scoped.emplace(palette.Palette);
        TFormPtr form = CreateBookForm(table.Path(), mode.Argument);
        ShowAndActivate(form.get());
        // Second record: every navigator button is enabled.
        form->Table1->Next();
        // The stored reviews have no memo, so the text is put straight into the control to have
        // something to measure there.
        form->DBMemo1->SetText(QStringLiteral("A memo's own text."));
        if (!scoped) scoped.emplace(palette.Palette);
        // Lets the window receive the change of palette and repaint before its picture is taken.
        QApplication::processEvents();
        const QImage image = form->grab().toImage();
        // The stored pictures exist for the light palette only. The others are judged by their
        // contrast alone.
        if (std::string(palette.Name) == "light") {
          // The caption names the temporary directory.
          const QRect caption(form->Panel1->mapTo(form.get(), QPoint(0, 0)), form->Panel1->size());
          // The blank in the mode's name becomes a hyphen, so "editor mode" is compared with
          // "editor-mode.png". The last argument marks the caption, whose text changes with each
          // temporary directory.
          ExpectLook(image, QString("bookreviews/looks/%1.png").arg(mode.Name).replace(' ', '-'),
                     caption.adjusted(form->DBNavigator->width() + 12, 2, -2, -2));
        }
        // 4.5 is the contrast ratio that the web accessibility guidelines ask for normal text at
        // level AA. It is applied to the navigator's glyphs as well.
        for (const TTextArea &text : BookTextAreas(form.get()))
          EXPECT_GE(TextContrast(image, text.Area), 4.5)
              << text.Name << " at " << text.Area.x() << "," << text.Area.y() << " "
              << text.Area.width() << "x" << text.Area.height();
      }
    }
  }
}
