// The dataset layer over the in-memory engine: states, navigation, required
// fields, range checks, currency display and the engine cursor after a post.
#include "DataSet.h"
#include "CurrencySettings.h"
#include "DataSource.h"
#include "DbError.h"
#include "Fields.h"
#include "MemoryEngine.h"

#include <QStringList>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// The review record as the table engine describes it. The physical order differs
// from the form's order of declaration on purpose (Title before ISBN).
std::vector<TFieldDef> ReviewDefs() {
  // Positions in this list index the stored rows: Title is 0, ISBN 1, Level 2, and the tests use
  // those numbers for Data.Rows and ScanFields. The 16 of ISBN is the longest text it accepts, and
  // the last value marks the fields that Post insists on.
  return {{"Title", ftString, 64, true},   {"ISBN", ftString, 16, true},
          {"Level", ftSmallint, 0, false}, {"QualityOfWriting", ftSmallint, 0, false},
          {"Price", ftCurrency, 0, false}, {"Comments", ftMemo, 0, false},
          {"Cover", ftGraphic, 0, false}};
}

// The values must stand in the order of ReviewDefs, since a row has no names in it. What the
// caller leaves out stays a default TFieldValue, which reads as an empty field.
TRecordValues Review(const char *title, const char *isbn, TFieldValue level = {},
                     TFieldValue price = {}) {
  return {std::string(title), std::string(isbn), level, TFieldValue(), price,
          TFieldValue(),      TFieldValue()};
}

// A form's worth of components: the table, its persistent fields in the order of
// declaration, a data source and a link that records what it is told.
struct TReviewForm : TComponent {
  TMemoryTable Data;
  // Members are initialised in order of declaration, so Data must come before Engine, and Table1
  // before the fields, because Declare attaches each field to it.
  TMemoryEngine Engine{Data};
  TTable *Table1 = new TTable(this);
  // The order of these Declare calls is the table's field order: Fields(0) is Level and Fields(6)
  // is Cover. It also decides which empty required field Post names first, so moving a line
  // changes what the tests expect.
  TSmallintField *Level = Declare<TSmallintField>("Level");
  TSmallintField *Writing = Declare<TSmallintField>("QualityOfWriting");
  TStringField *ISBN = Declare<TStringField>("ISBN");
  TStringField *Title = Declare<TStringField>("Title");
  TCurrencyField *Price = Declare<TCurrencyField>("Price");
  TMemoField *Comments = Declare<TMemoField>("Comments");
  TGraphicField *Cover = Declare<TGraphicField>("Cover");
  TDataSource *DataSource1 = new TDataSource(this);
  TFieldDataLink TitleLink, IsbnLink;
  std::vector<std::string> Log; // events in order
  String Focused;

  // Wires everything but leaves the table closed and without rows, so that a test can fill
  // Data.Rows, set ReadOnly or attach handlers before it calls Open.
  TReviewForm() : TComponent(nullptr) {
    Data.Defs = ReviewDefs();
    Table1->SetEngine(&Engine);
    Table1->SetTableName("tomeview.db");
    DataSource1->SetDataSet(Table1);
    for (TFieldDataLink *link : {&TitleLink, &IsbnLink}) {
      link->SetDataSource(DataSource1);
      // The link pointer is captured by value because the handler runs long after the loop
      // variable is gone. Focused then tells which field's control was asked to take the focus.
      link->OnFocusControl = [this, link](TObject *) { Focused = link->FieldName(); };
    }
    TitleLink.SetFieldName("Title");
    IsbnLink.SetFieldName("ISBN");
    auto logger = [this](const char *name) {
      // The returned handler outlives this call, so it copies the name pointer; the names are
      // literals and stay valid.
      return [this, name](TDataSet *) { Log.push_back(name); };
    };
    Table1->AfterOpen = logger("AfterOpen");
    Table1->AfterPost = logger("AfterPost");
    Table1->AfterCancel = logger("AfterCancel");
    Table1->AfterDelete = logger("AfterDelete");
    Table1->AfterScroll = logger("AfterScroll");
  }

  // Works during member initialisation because Table1 is already built by then. The field gets its
  // name before it joins the table, and the form is its owner, so no test deletes it.
  template <class F> F *Declare(const char *name) {
    F *field = new F(this);
    field->SetFieldName(name);
    field->SetDataSet(Table1);
    return field;
  }
};

// Turns a thrown Exception into its message, so that tables of cases can compare failure and
// success alike: "(no error)" stands for a normal return. Exceptions of unrelated types pass
// through and fail the test.
String MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(DataSet, StateMachine) {
  TReviewForm form;
  form.Data.Rows = {Review("A", "1"), Review("B", "2"), Review("C", "3")};
  TTable &t = *form.Table1;
  std::vector<TDataSetState> states;
  // Attached before Open so that the change from inactive to browse is the first state recorded.
  form.DataSource1->OnStateChange = [&](TObject *) { states.push_back(form.DataSource1->State()); };

  EXPECT_EQ(t.State(), dsInactive);
  t.Open();
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(form.Title->AsString(), "A");
  EXPECT_TRUE(t.Bof());

  t.Next();
  t.Next();
  EXPECT_EQ(form.Title->AsString(), "C");
  EXPECT_FALSE(t.Eof()); // at the last record, but no move was refused yet
  t.Next();
  EXPECT_TRUE(t.Eof());
  // RecNo counts from 1, and the refused move left it on the last record.
  EXPECT_EQ(t.RecNo(), 3);

  t.Edit();
  EXPECT_EQ(t.State(), dsEdit);
  form.Title->SetAsString("C2");
  // Cancel drops the unposted "C2", and the field shows the stored value again.
  t.Cancel();
  EXPECT_EQ(form.Title->AsString(), "C");
  EXPECT_EQ(t.State(), dsBrowse);

  t.Insert();
  EXPECT_EQ(t.State(), dsInsert);
  EXPECT_TRUE(form.Title->IsNull());
  EXPECT_EQ(form.Level->AsInteger(), 0) << "an empty numeric field reads as 0";
  form.Title->SetAsString("D");
  form.ISBN->SetAsString("4");
  t.Post();
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(t.RecNo(), 4) << "a posted record goes to the end of the table's order";

  t.First();
  t.Edit();
  form.Title->SetAsString("A2");
  t.Next(); // leaving a modified record posts it
  EXPECT_EQ(std::get<std::string>(form.Data.Rows[0][0]), "A2");

  t.Delete(); // "B" goes; "C" takes its place
  EXPECT_EQ(form.Title->AsString(), "C");
  EXPECT_EQ(t.RecordCount(), 3);

  t.Close();
  EXPECT_EQ(t.State(), dsInactive);
  EXPECT_TRUE(form.Title->IsNull());
  // Open gives the first browse; Edit and Cancel, Insert and Post, and Edit with the post made by
  // Next give a pair each; Close ends the list. Setting field values changes no state.
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse, dsInsert, dsBrowse,
                                                dsEdit, dsBrowse, dsInactive}));
  // Two moves are logged after the open, but the refused third one is not. Next from the modified
  // record logs its post before its scroll. Delete logs no scroll, although another record becomes
  // current.
  EXPECT_EQ(form.Log, (std::vector<std::string>{"AfterOpen", "AfterScroll", "AfterScroll",
                                                "AfterCancel", "AfterPost", "AfterScroll",
                                                "AfterPost", "AfterScroll", "AfterDelete"}));
}

TEST(DataSet, EditInsertsIntoAnEmptyTableAndIsANoOpWhileEditing) {
  TReviewForm form;
  form.Table1->Open();
  EXPECT_TRUE(form.Table1->IsEmpty());
  EXPECT_TRUE(form.Table1->Bof() && form.Table1->Eof());
  // With no record to edit, Edit starts an insert instead of failing.
  form.Table1->Edit();
  EXPECT_EQ(form.Table1->State(), dsInsert);
  form.Title->SetAsString("x");
  // A second Edit must not start over: the record stays in insert and keeps the text already set.
  form.Table1->Edit();
  EXPECT_EQ(form.Table1->State(), dsInsert);
  EXPECT_EQ(form.Title->AsString(), "x");
}

TEST(DataSet, ClosedDatasetFailsWithoutAskingTheEngine) {
  // One form serves all the operations, so Calls adds up over the loop: it is 0 after the last row
  // only if neither wiring the form nor any operation reached the engine.
  TReviewForm form;
  TTable &t = *form.Table1;
  const std::pair<const char *, std::function<void()>> operations[] = {
      {"bring the cursor to the record", [&] { t.UpdateCursorPos(); }},
      {"RecordCount", [&] { t.RecordCount(); }},
      {"Next", [&] { t.Next(); }},
      {"Edit", [&] { t.Edit(); }},
      {"Insert", [&] { t.Insert(); }},
      {"Refresh", [&] { t.Refresh(); }},
      {"set a field", [&] { form.Title->SetAsString("x"); }},
  };
  for (const auto &[name, operation] : operations) {
    EXPECT_EQ(MessageOf(operation), "Cannot perform this operation on a closed dataset") << name;
    EXPECT_EQ(form.Data.Calls, 0) << name;
  }
}

TEST(DataSet, FieldsOutsideTheListThrowTheListError) {
  TReviewForm form;
  // The table was never opened, so these seven fields come from the declarations and not from the
  // engine. ASSERT ends the test here on another count, as the index checks below rely on it.
  ASSERT_EQ(form.Table1->FieldCount(), 7);
  EXPECT_EQ(form.Table1->Fields(0), form.Level);
  EXPECT_EQ(form.Table1->Fields(6), form.Cover);
  // The nearest invalid index on either side of 0 to 6.
  for (int index : {-1, 7}) {
    try {
      form.Table1->Fields(index);
      ADD_FAILURE() << index;
    } catch (const EListError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
    }
  }
}

TEST(DataSet, ReadOnlyTableRefusesEveryWrite) {
  TReviewForm form;
  form.Data.Rows = {Review("A", "1")};
  form.Table1->SetReadOnly(true);
  form.DataSource1->SetAutoEdit(false);
  form.Table1->Open();
  TTable *t = form.Table1;
  const std::pair<const char *, std::function<void()>> writes[] = {
      {"Edit", [t] { t->Edit(); }}, {"Insert", [t] { t->Insert(); }}, {"Delete", [t] {
                                                                         t->Delete();
                                                                       }}};
  for (const auto &[name, write] : writes)
    EXPECT_EQ(MessageOf(write), "Cannot modify a read-only dataset") << name;
  // The link answers false instead of throwing, unlike the direct calls above.
  EXPECT_FALSE(form.TitleLink.Edit()) << "no AutoEdit: a control cannot start editing";
  // The table is still browsing, so setting a field fails on the state and gives that message, not
  // the read-only one.
  EXPECT_EQ(MessageOf([&] { form.Title->SetAsString("x"); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(form.Table1->State(), dsBrowse);
}

TEST(DataSet, RequiredFieldsInOrderOfDeclaration) {
  struct TCase {
    const char *name, *isbn, *title, *message, *focused;
  };
  // The first case tells the two orders apart: Title comes first in the engine's record but ISBN
  // first on the form, and the message must name ISBN.
  const TCase cases[] = {
      {"both empty: ISBN is declared first", "", "", "Field 'ISBN' must have a value", "ISBN"},
      {"title empty", "0-1", "", "Field 'Title' must have a value", "Title"},
      {"isbn empty", "", "T", "Field 'ISBN' must have a value", "ISBN"},
  };
  for (const TCase &c : cases) {
    TReviewForm form;
    form.Table1->Open();
    form.Table1->Insert();
    // An empty string counts as no value for a required field, even though it was set explicitly.
    form.ISBN->SetAsString(c.isbn);
    form.Title->SetAsString(c.title);
    EXPECT_EQ(MessageOf([&] { form.Table1->Post(); }), c.message) << c.name;
    // Post asks for the focus through the data link of the field that failed, so a user lands on
    // the control to fill in.
    EXPECT_EQ(form.Focused, c.focused) << c.name;
    EXPECT_EQ(form.Table1->State(), dsInsert) << c.name << ": the record stays in editing";
    EXPECT_TRUE(form.Data.Rows.empty()) << c.name;
  }
}

TEST(DataSet, ControlTextIsWrittenBackBeforePost) {
  TReviewForm form;
  form.Table1->Open();
  form.Table1->Insert();
  form.ISBN->SetAsString("0-1");
  String pending = "Typed but not yet written";
  form.TitleLink.OnUpdateData = [&](TObject *) { form.Title->SetEditText(pending); };
  // Marks the link as holding text its field does not have yet. Post then calls OnUpdateData,
  // which writes Title; without that step Title would be empty and Post would refuse the record.
  form.TitleLink.Modified();
  form.Table1->Post();
  // Title is position 0 in the engine's record. With at(), a missing row throws instead of reading
  // outside the vector.
  EXPECT_EQ(std::get<std::string>(form.Data.Rows.at(0)[0]), pending.toStdString());
}

TEST(SmallintField, RangeCheck) {
  struct TCase {
    const char *name;
    std::function<void(TSmallintField *)> set;
    const char *message; // null: accepted
    // Level after the attempt. Refused rows expect 3, the value the record starts with, so a
    // failed set must leave the field untouched.
    int stored;
  };
  // The bounds are those of a signed 16-bit integer, tried exactly and one step outside. Text that
  // is a number goes through the same range check, so "100000" gets the range message, while "two"
  // fails earlier as no integer. A leading blank is accepted.
  const TCase cases[] = {
      {"upper bound", [](TSmallintField *f) { f->SetAsInteger(32767); }, nullptr, 32767},
      {"lower bound", [](TSmallintField *f) { f->SetAsInteger(-32768); }, nullptr, -32768},
      {"text", [](TSmallintField *f) { f->SetAsString(" 7"); }, nullptr, 7},
      {"one above", [](TSmallintField *f) { f->SetAsInteger(32768); },
       "32768 is not a valid value for field 'Level'. The allowed range is -32768 to 32767", 3},
      {"one below", [](TSmallintField *f) { f->SetAsInteger(-32769); },
       "-32769 is not a valid value for field 'Level'. The allowed range is -32768 to 32767", 3},
      {"text above", [](TSmallintField *f) { f->SetAsString("100000"); },
       "100000 is not a valid value for field 'Level'. The allowed range is -32768 to 32767", 3},
      {"not a number", [](TSmallintField *f) { f->SetAsString("two"); },
       "'two' is not a valid integer value", 3},
  };
  for (const TCase &c : cases) {
    TReviewForm form;
    form.Data.Rows = {Review("A", "1", std::int64_t{3})};
    form.Table1->Open();
    form.Table1->Edit();
    String message = MessageOf([&] { c.set(form.Level); });
    EXPECT_EQ(message, c.message ? String(c.message) : String("(no error)")) << c.name;
    EXPECT_EQ(form.Level->AsInteger(), c.stored) << c.name;
  }
}

TEST(StringField, LongerTextIsRefusedNotCut) {
  TReviewForm form;
  form.Table1->Open();
  form.Table1->Insert();
  // Exactly the 16 characters that ReviewDefs allows. The 17 below are refused whole, and these
  // stay.
  form.ISBN->SetAsString(String(16, 'x'));
  EXPECT_EQ(MessageOf([&] { form.ISBN->SetAsString(String(17, 'y')); }),
            "Value of field 'ISBN' is longer than 16 characters");
  EXPECT_EQ(form.ISBN->AsString(), String(16, 'x'));
}

TEST(CurrencyField, DisplayAndEditText) {
  // The settings are shared by the whole process, so they are saved here and put back at the end
  // for the tests that follow. The separators are set too, which keeps the expected texts
  // independent of the machine's locale.
  TCurrencySettings saved = CurrencySettings();
  CurrencySettings().CurrencyString = "$ ";
  CurrencySettings().CurrencyFormat = 0;
  CurrencySettings().CurrencyDecimals = 2;
  CurrencySettings().ThousandSeparator = ',';
  CurrencySettings().DecimalSeparator = '.';
  CurrencySettings().NegCurrFormat = 1;
  struct TCase {
    const char *name;
    TFieldValue price;
    const char *display, *edit;
  };
  const TCase cases[] = {
      {"empty", TFieldValue(), "", ""},
      {"zero", 0.0, "$ 0.00", "0.00"},
      {"thousands", 1234.5, "$ 1,234.50", "1234.50"},
      {"millions", 1234567.891, "$ 1,234,567.89", "1234567.89"},
      {"negative", -5.5, "-$ 5.50", "-5.50"},
  };
  for (const TCase &c : cases) {
    // Both texts must be the same whether the record is being browsed or edited.
    for (bool editing : {false, true}) {
      TReviewForm form;
      form.Data.Rows = {Review("A", "1", TFieldValue(), c.price)};
      form.Table1->Open();
      if (editing) form.Table1->Edit();
      EXPECT_EQ(form.Price->DisplayText(), c.display) << c.name << (editing ? " editing" : "");
      EXPECT_EQ(form.Price->EditText(), c.edit) << c.name << (editing ? " editing" : "");
      if (editing) {
        // Edit text carries the rounded amount: 1234567.891 goes back as "1234567.89". The display
        // still matches because it shows two decimals as well. Empty text reads back as an empty
        // field.
        form.Price->SetEditText(form.Price->EditText());
        EXPECT_EQ(form.Price->DisplayText(), c.display) << c.name << ": edit text reads back";
      }
    }
  }
  TReviewForm form;
  form.Table1->Open();
  form.Table1->Insert();
  // Edit text is produced without currency string and grouping, but typed text may contain both.
  form.Price->SetEditText("$ 1,234.50");
  EXPECT_EQ(form.Price->AsFloat(), 1234.5);
  EXPECT_EQ(MessageOf([&] { form.Price->SetEditText("12x"); }),
            "'12x' is not a valid amount; type it as 1234.56 or 1,234.56");
  CurrencySettings() = saved;
}

TEST(GraphicField, LoadFromFile) {
  TReviewForm form;
  form.Table1->Open();
  form.Table1->Insert();
  EXPECT_TRUE(form.Cover->IsNull());
  // Just the start is compared; what follows the file name is left open.
  EXPECT_TRUE(MessageOf([&] {
                form.Cover->LoadFromFile("/nonexistent/cover.bmp");
              }).startsWith("Cannot open file \"/nonexistent/cover.bmp\"."));
  // A file that exists and can be read but is no picture, so this reaches the second kind of
  // refusal.
  QString notAPicture = QString::fromLocal8Bit(TEST_SOURCE_FILE);
  EXPECT_EQ(MessageOf([&] { form.Cover->LoadFromFile(notAPicture); }),
            "File \"" + notAPicture + "\" does not hold a valid picture");
  EXPECT_TRUE(form.Cover->IsNull()) << "a refused file changes nothing";
}

// A picture over the limit is refused with the limit and its reason: a file
// over it by its size alone, before anything is read (sparse files: no disk),
// a bitmap whose header declares more pixels than the limit allows decoded
// by its header (a valid 243 MB bitmap of 9000 x 9000 pixels was refused as
// "not a valid picture" after a whole read).
TEST(GraphicField, PicturesOverTheLimitAreRefusedWithTheLimit) {
  // Removes the files when it goes out of scope, so it has to live as long as the rows that name
  // them.
  QTemporaryDir dir;
  // Writes the head and then sets the length. Growing the file this way leaves zeros after the
  // head without writing them, so 300 MB costs next to nothing. The file is closed on return,
  // before anything loads it.
  const auto sparse = [&](const char *name, const QByteArray &head, qint64 size) {
    QFile f(dir.path() + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    EXPECT_TRUE(f.resize(size));
    return f.fileName();
  };
  // A 24-bit bitmap's 54-byte header for W x H pixels, rows padded to 4 bytes.
  const auto bmpHead = [](int w, int h) {
    // Rounds a row up to a multiple of 4 bytes: 4 pixels take 12 bytes and 9000 take 27000, both
    // without padding. For 9000 x 9000 that makes 243,000,000 bytes, which still fits in 32 bits.
    const quint32 image = quint32((w * 3 + 3) / 4 * 4) * quint32(h);
    QByteArray b(54, '\0');
    // Stores the lowest bytes first, as the bitmap format requires: 54 in four bytes becomes 54,
    // 0, 0, 0.
    const auto put = [&](int at, quint32 v, int bytes) {
      for (int i = 0; i < bytes; ++i) b[at + i] = char(v >> (8 * i) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    // In order: file size, offset of the pixels, size of the info header, width, height, planes,
    // bits per pixel and size of the pixel data. The fields not set stay 0, which for the
    // compression field means uncompressed.
    put(2, 54 + image, 4), put(10, 54, 4), put(14, 40, 4), put(18, quint32(w), 4);
    put(22, quint32(h), 4), put(26, 1, 2), put(28, 24, 2), put(34, image, 4);
    return b;
  };
  // MB here means 1,048,576 bytes. The wide bitmap is measured at 4 bytes per decoded pixel: 9000
  // x 9000 x 4 is 324,000,000 bytes, or 309.0 MB. At the file's own 3 bytes it would be about 232
  // MB and pass the limit. The header without pixels declares a small picture, so it fails as
  // invalid and not as too big.
  const struct {
    const char *Name;
    QString File;
    const char *Message; // after "File \"<path>\" "
  } rows[] = {
      {"a file over the limit", sparse("big.bmp", bmpHead(16, 16), 300LL << 20),
       "is too big for a picture: it has 300.0 MB, more than the 256 MB a picture may have "
       "(pictures are decoded whole in memory to be shown, and that limit keeps a damaged or "
       "hostile file from exhausting memory)"},
      // Its header is read first: the rows past the first few need not be there.
      {"a bitmap of 9000 x 9000 pixels", sparse("wide.bmp", bmpHead(9000, 9000), 54 + 27000 * 4),
       "is too big for a picture: it is 9000 x 9000 pixels, 309.0 MB once decoded, more than the "
       "256 MB a picture may take in memory (pictures are decoded whole to be shown, and that "
       "limit keeps a damaged or hostile file from exhausting memory)"},
      {"a bitmap header without its pixels", sparse("short.bmp", bmpHead(64, 64), 54),
       "does not hold a valid picture"},
  };
  TReviewForm form;
  form.Table1->Open();
  form.Table1->Insert();
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(MessageOf([&] { form.Cover->LoadFromFile(row.File); }),
              "File \"" + row.File + "\" " + row.Message);
    // Also keeps the rows independent, as they share one record.
    EXPECT_TRUE(form.Cover->IsNull());
  }
  // Four rows of 12 bytes after the header, 102 bytes in all. The field keeps as many bytes as the
  // file has, header included.
  const QString small = sparse("small.bmp", bmpHead(4, 4), 54 + 12 * 4);
  form.Cover->LoadFromFile(small);
  EXPECT_EQ(form.Cover->AsBytes().size(), 54 + 12 * 4) << "a picture within the limit loads";
}

TEST(DataSet, DataSourceTellsLinksAndEvents) {
  TReviewForm form;
  form.Data.Rows = {Review("A", "1"), Review("B", "2")};
  std::vector<String> shown;
  form.TitleLink.OnDataChange = [&](TObject *) {
    // The link may have no field to show; "-" would then appear in the list and fail the
    // comparison.
    TField *f = form.TitleLink.Field();
    shown.push_back(f ? f->DisplayText() : "-");
  };
  int editingChanges = 0;
  form.TitleLink.OnEditingChange = [&](TObject *) { ++editingChanges; };
  form.Table1->Open();
  form.Table1->Next();
  form.Table1->Edit();
  form.Title->SetAsString("B2");
  form.ISBN->SetAsString("9"); // another field: the title link is not told
  form.Table1->Cancel();
  // In order: Open, Next, Edit, the new title, Cancel. Edit reports the unchanged "B" again, and
  // Cancel reports the return to it.
  EXPECT_EQ(shown, (std::vector<String>{"A", "B", "B", "B2", "B"}));
  // Once when Edit starts editing and once when Cancel ends it.
  EXPECT_EQ(editingChanges, 2);
}

} // namespace

namespace {

// The engine's sequence number of the dataset's current record.
int CursorSeqNum(TTable &table) {
  // The engine's cursor may stand elsewhere, so it is moved to the dataset's record before its
  // number is read. This side effect is what the test below depends on.
  table.UpdateCursorPos();
  return table.Handle()->GetRecordProps().SeqNum;
}

// Fixed fault: a listener that brings the engine's cursor to the current record
// while a post changes the state (as the window's record number does) moved it
// back to the record before the insert, and the post then showed that record.
TEST(DataSetFixed, PostShowsTheNewRecordWhenListenersMoveTheCursor) {
  TReviewForm form;
  form.Data.Rows = {Review("A", "1"), Review("B", "2")};
  TTable &t = *form.Table1;
  std::vector<int> numbers;
  form.DataSource1->OnStateChange = [&](TObject *) {
    // UpdateCursorPos throws on a closed dataset, and an empty one has no record to number, so
    // both are skipped.
    if (t.Active() && !t.IsEmpty()) numbers.push_back(CursorSeqNum(t));
  };
  t.Open();
  t.Insert();
  form.ISBN->SetAsString("3");
  form.Title->SetAsString("C");
  // The state change inside Post runs the listener, which moves the engine's cursor in the middle
  // of the call. The new record must be current all the same, both in the fields and in the
  // engine.
  t.Post();
  EXPECT_EQ(form.Title->AsString(), "C");
  EXPECT_EQ(CursorSeqNum(t), 3);
  EXPECT_EQ(numbers, (std::vector<int>{1, 1, 3})) << "open, insert (still on A), post";
}

} // namespace

// BeforePost runs once the required fields are filled and before anything is
// written; a handler that calls the post off keeps the record in editing, and
// EAbort, unlike other errors, is reported by nobody.
TEST(DataSet, BeforePostMayCallThePostOff) {
  const struct {
    const char *name;
    // Used twice per row: inside BeforePost and then alone under CallGuarded.
    std::function<void()> handler;
    const char *message; // what Post throws
    bool reported;       // whether an event boundary would report it
  } rows[] = {
      {"handler lets it through", [] {}, "(no error)", false},
      {"handler calls Abort", [] { Abort(); }, "Operation aborted", false},
      {"handler throws an error", [] { throw Exception("refused by the handler"); },
       "refused by the handler", true},
  };
  for (const auto &row : rows) {
    TReviewForm form;
    form.Table1->Open();
    std::vector<std::size_t> rowsSeen;
    form.Table1->BeforePost = [&](TDataSet *) {
      // Notes how many rows are stored at each call. The single entry 0 expected below proves both
      // that the handler ran once and that nothing had been written by then.
      rowsSeen.push_back(form.Data.Rows.size());
      row.handler();
    };
    form.Table1->Insert();
    form.Title->SetAsString("T");
    form.ISBN->SetAsString("0-1");
    EXPECT_EQ(MessageOf([&] { form.Table1->Post(); }), row.message) << row.name;
    EXPECT_EQ(rowsSeen, std::vector<std::size_t>{0}) << row.name << ": once, before the write";
    const bool posted = std::string(row.message) == "(no error)";
    EXPECT_EQ(form.Data.Rows.size(), posted ? 1u : 0u) << row.name;
    EXPECT_EQ(form.Table1->State(), posted ? dsBrowse : dsInsert) << row.name;

    // What an event boundary makes of the same exception.
    QStringList reported;
    // The reporter is shared by the process, and this one refers to a list that dies with the loop
    // pass, so the previous one must be restored before the pass ends.
    const TExceptionReporter previous =
        SetExceptionReporter([&](TObject *, const Exception &e) { reported << e.Message(); });
    // CallGuarded lets none of these exceptions out. An error goes to the reporter, while the one
    // thrown by Abort ends silently.
    CallGuarded(nullptr, row.handler);
    SetExceptionReporter(previous);
    EXPECT_EQ(!reported.isEmpty(), row.reported) << row.name;
  }
  // A required field still comes first: BeforePost does not see an incomplete record.
  TReviewForm form;
  form.Table1->Open();
  bool seen = false;
  form.Table1->BeforePost = [&](TDataSet *) { seen = true; };
  form.Table1->Insert();
  // Both required fields are empty, and ISBN is declared first.
  EXPECT_EQ(MessageOf([&] { form.Table1->Post(); }), "Field 'ISBN' must have a value");
  EXPECT_FALSE(seen);
}

// Reading a few fields of every record: the engine's default walk (the
// in-memory engine has no scan of its own).
TEST(DataSet, ScanFieldsReadsTheChosenFieldsInTableOrder) {
  TReviewForm form;
  for (const char *title : {"One", "Two", "Three"})
    form.Data.Rows.push_back(Review(title, "0-1", std::int64_t{2}));
  form.Table1->Open();
  // Moves off the first record, so that a scan starting at the current one would miss "One".
  form.Table1->Next();
  std::vector<std::pair<std::int64_t, TRecordValues>> seen;
  // Level (2) then Title (0): the order asked for, not the table's.
  form.Table1->Handle()->ScanFields({2, 0}, [&](std::int64_t index, const TRecordValues &values) {
    seen.emplace_back(index, values);
    return index < 1; // stops after the second record
  });
  // Ends the test on another size, because the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].second, (TRecordValues{std::int64_t{2}, std::string("One")}));
  EXPECT_EQ(seen[1].second, (TRecordValues{std::int64_t{2}, std::string("Two")}));
  form.Table1->UpdateCursorPos();
  EXPECT_EQ(form.Table1->Handle()->Index(), 1) << "the cursor stays where it was";
  EXPECT_EQ(form.Title->AsString(), "Two");
}
