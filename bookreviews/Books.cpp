#include "Books.h"

#include "ComboBox.h"
#include "CurrencySettings.h"
#include "DBCtrls.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DatabaseOption.h"
#include "DbError.h"
#include "Dialogs.h"
#include "Fields.h"
#include "FindReview.h"
#include "Image.h"
#include "Isbn.h"
#include "Label.h"
#include "OpenDialog.h"
#include "Panel.h"
#include "PgEngine.h"
#include "Pictures.h"
#include "PopupMenu.h"
#include "RadioGroup.h"
#include "ReviewRecord.h"
#include "ScopedValue.h"
#include "ScrollBox.h"
#include "SplashFm.h"
#include "SysUtils.h"
#include "TableLocation.h"
#include "TomeSchema.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

using namespace lp;

namespace {

std::optional<TBookStartup> gStartupOverride;

// Pixels kept free between the navigator and the status caption.
constexpr int kCaptionGap = 12;

// The reviewer's menu item: name, nickname, and the name's first letter as the
// access key ("&&" keeps any other "&" of the settings literal).
String ReviewerCaption() {
  String name = QString::fromUtf8(ReviewerName()).replace(u'&', QStringLiteral("&&"));
  const String nickname = QString::fromUtf8(ReviewerNickname()).replace(u'&', QStringLiteral("&&"));
  if (!name.isEmpty() && name[0] != u'&') name.prepend(u'&');
  return name + QStringLiteral(" (aka ") + nickname + QStringLiteral(")...");
}

// The dialog's filter: the bitmap files first, then every picture format the
// image reader decodes (PNG, JPEG, GIF, BMP, ... as the installed plug-ins
// allow), then any file: a picture whose name misstates its format still
// loads, because the field goes by the bytes, not the name.
String CoverFilter() {
  QStringList patterns;
  for (const QByteArray &format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
  patterns.removeDuplicates();
  return QStringLiteral("bitmap files|*.bmp|picture files|") + patterns.join(u';') +
         QStringLiteral("|all files|*");
}

// How long the find's index may take to build before its progress box shows.
constexpr int kIndexProgressDelayMs = 500; // Qt's usual wait
int gIndexProgressDelayMs = kIndexProgressDelayMs;

// Shows how far the indexing of a big table has come, over the window it
// blocks; Cancel stops it. The box appears only when the work takes a while.
class TIndexProgressBox {
public:
  explicit TIndexProgressBox(QWidget *Window) : FWindow(Window) {}

  bool operator()(std::int64_t Done, std::int64_t Total) {
    if (!FDialog) {
      FDialog = std::make_unique<QProgressDialog>(QStringLiteral("Indexing the reviews..."),
                                                  QStringLiteral("Cancel"), 0, 1000, FWindow);
      FDialog->setWindowTitle(QStringLiteral("Find"));
      FDialog->setWindowModality(Qt::WindowModal);
      FDialog->setMinimumDuration(gIndexProgressDelayMs);
    }
    FDialog->setValue(Total > 0 ? static_cast<int>(Done * 1000 / Total) : 0);
    return !FDialog->wasCanceled();
  }

private:
  QWidget *FWindow;
  std::unique_ptr<QProgressDialog> FDialog;
};

// The information box; its lines are separated by a lone carriage return.
void ShowInformation(const String &Text) {
  MessageDlg(Text, mtInformation, mbOK, 0);
}

// True when nothing at all stands at Path (not even a broken link): the
// table has never been made there, as on a program's first run.
bool NothingAt(const String &Path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(Path).constData(), &st) != 0 && errno == ENOENT;
}

// A first run, with no table where the program looks for it. An editor is
// offered an empty one there (the directory is made as needed); a browser is
// told where the table is looked for and how to make one. True when a table
// now stands there.
bool OfferNewTable(const TTableLocation &Location, const String &ProgramDir, bool Editor) {
  const String path = Location.Directory + QStringLiteral("tomeview.db");
  if (!Editor) {
    const String tool = ProgramDir + QStringLiteral("tomeview");
    ShowInformation(
        MissingTableAdvice(Location, QFile::exists(tool) ? tool : QStringLiteral("tomeview")));
    return false;
  }
  const String cr(u'\r');
  if (MessageDlg(QStringLiteral("There is no review table yet. bookreviews looks for it at") + cr +
                     path + cr + cr + QStringLiteral("Create an empty table there?"),
                 mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return false;
  if (!QDir().mkpath(Location.Directory))
    throw Exception(QStringLiteral("Cannot make the directory %1 for the review table")
                        .arg(Location.Directory));
  try {
    tome::TNewTable table(QFile::encodeName(Location.Directory).toStdString(), "create");
    table.Publish();
  } catch (const std::runtime_error &e) {
    throw Exception(QString::fromUtf8(e.what()));
  }
  return true;
}

// The persistent field object of the review field Name, as CreateFields made it.
template <class T> T *FieldObject(TComponent *Owner, const char *Name) {
  auto *field = dynamic_cast<T *>(Owner->FindComponent(String("Table1") + Name));
  if (!field) throw Exception(String("The review record has no field '%1' of that type").arg(Name));
  return field;
}

void Bold(TControl *Control) {
  Control->Font()->SetStyle(Control->Font()->Style() | fsBold);
}

// Raises a counter for as long as it lives, so an error inside a display can
// never leave the window stuck in "display running".
class TLockGuard {
public:
  explicit TLockGuard(std::int16_t &Lock) : FLock(Lock) { ++FLock; }
  ~TLockGuard() { --FLock; }
  TLockGuard(const TLockGuard &) = delete;
  TLockGuard &operator=(const TLockGuard &) = delete;

private:
  std::int16_t &FLock;
};

} // namespace

// ---------------------------------------------------------------------------

std::int32_t TableRecNo(TTable *Table) {
  Table->CheckActive();
  TDbCursor *cursor = Table->Handle();
  const TCursorProps cursorProps = cursor->GetCursorProps();
  Table->UpdateCursorPos();
  const TRecordProps recordProps = cursor->GetRecordProps();
  switch (cursorProps.NumberingKind) {
  case nkSequence:
    return recordProps.SeqNum;
  case nkPhysical:
    return recordProps.PhyRecNum;
  default:
    return 0;
  }
}

TBookStartup ProcessStartup() {
  if (gStartupOverride) return *gStartupOverride;
  // The process's own argument list, as it was started: the application takes
  // its options ("-style fusion") out of argv, which would make a later
  // argument pass for the first.
  String argument;
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (cmdline.open(QIODevice::ReadOnly)) {
    QList<QByteArray> args = cmdline.readAll().split('\0');
    // The list ends in a NUL, so the last piece is empty.
    if (!args.isEmpty()) args.removeLast();
    // The first argument that is not the database option or its value.
    for (qsizetype i = 1; i < args.size(); ++i) {
      if (args[i] == "--database") {
        ++i;
      } else if (!args[i].startsWith("--database=")) {
        argument = QString::fromLocal8Bit(args[i]);
        break;
      }
    }
  } else {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) argument = args[1];
  }
  return TBookStartup{argument, QCoreApplication::applicationFilePath()};
}

void SetIndexProgressDelayForTesting(int Ms) {
  gIndexProgressDelayMs = Ms < 0 ? kIndexProgressDelayMs : Ms;
}

void SetProcessStartupForTesting(const TBookStartup *Value) {
  if (Value)
    gStartupOverride = *Value;
  else
    gStartupOverride.reset();
}

// ---------------------------------------------------------------------------
// TBookForm

TBookForm::TBookForm(TComponent *AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("BookForm"));
  SetCaption(QStringLiteral("The Vantor Magazine Review Database of Vantor Books "));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(632);
  SetClientHeight(453);
  Font()->SetName(QStringLiteral("MS Sans Serif"));
  Font()->SetHeight(-11);
  Font()->SetColor(clBlack);
  SetShowHint(true);
  SetColor(clBtnFace);
  CreateComponents();
  CreateFields();
  OnCreate = Bind(this, &TBookForm::FormCreate);
  OnCloseQuery = Bind(this, &TBookForm::FormCloseQuery);
  SetKeyPreview(true);
  OnKeyDown = Bind(this, &TBookForm::FormKeyDown);
}

TBookForm::~TBookForm() = default;

void TBookForm::CreateComponents() {
  // The popup menu first: the panels refer to it.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  auto item = [this](const char *name, const String &caption,
                     void (TBookForm::*handler)(TObject *)) {
    TMenuItem *menuItem = new TMenuItem(this);
    menuItem->SetName(QString::fromLatin1(name));
    menuItem->SetCaption(caption);
    if (handler) menuItem->OnClick = Bind(this, handler);
    PopupMenu1->Items()->Add(menuItem);
    return menuItem;
  };
  About1 = item("About1", QStringLiteral("&About..."), &TBookForm::Image1DblClick);
  TheVantorMagazine1 = item("TheVantorMagazine1", QStringLiteral("The &Vantor Magazine..."),
                            &TBookForm::Image1DblClick);
  TomeviewontheWWW1 = item("TomeviewontheWWW1", QStringLiteral("Tomeview on the &WWW..."),
                           &TBookForm::TomeviewontheWWW1Click);
  N1 = item("N1", QStringLiteral("-"), nullptr);
  Reviewer1 = item("Reviewer1", ReviewerCaption(), &TBookForm::Reviewer1Click);
  N2 = item("N2", QStringLiteral("-"), nullptr);
  Find1 = item("Find1", QStringLiteral("&Find...\tCtrl+F"), &TBookForm::Find1Click);

  // The data-access components come before the controls bound to them.
  Table1 = new TTable(this);
  Table1->SetName(QStringLiteral("Table1"));
  Table1->SetTableName(QStringLiteral("tomeview.db"));
  Table1->SetExclusive(true);
  Table1->AfterOpen = Table1->AfterCancel = Bind(this, &TBookForm::Table1After);
  // The find's index follows every change of the table: a post re-reads one
  // record into it, anything that may change the order starts it afresh.
  FReviewIndex = std::make_unique<TReviewIndex>(Table1);
  Table1->AfterDelete = [this](TDataSet *DataSet) {
    FReviewIndex->Reset();
    Table1After(DataSet);
  };
  Table1->AfterRefresh = Table1->AfterClose = [this](TDataSet *) { FReviewIndex->Reset(); };
  Table1->AfterPost = [this](TDataSet *) {
    FReviewIndex->Posted();
    // News that arrived during the edit, now that the dataset is at rest.
    if (FChangesPending) QTimer::singleShot(0, this, [this] { TakeChanges(); });
  };
  Table1->AfterEdit = [this](TDataSet *) { FIsbnAsRead = Table1ISBN->AsString(); };
  Table1->BeforePost = Bind(this, &TBookForm::Table1BeforePost);
  DataSource1 = new TDataSource(this);
  DataSource1->SetName(QStringLiteral("DataSource1"));
  DataSource1->SetDataSet(Table1);

  Panel1 = CreateControl<TPanel>(this, "Panel1", this, 0, 0, 632, 41);
  Panel1->SetAlign(alTop);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetAlignment(taRightJustify);
  Bold(Panel1);
  Panel1->SetPopupMenu(PopupMenu1);
  Panel1->SetTabOrder(0);

  DBNavigator = CreateControl<TDBNavigator>(this, "DBNavigator", Panel1, 10, 8, 201, 25);
  DBNavigator->SetDataSource(DataSource1);
  DBNavigator->SetVisibleButtons(NavButton(nbFirst) | NavButton(nbPrior) | NavButton(nbNext) |
                                 NavButton(nbLast) | NavButton(nbInsert) | NavButton(nbPost) |
                                 NavButton(nbCancel) | NavButton(nbRefresh));
  DBNavigator->SetFlat(true);
  DBNavigator->SetShowHint(true);
  DBNavigator->OnClick = Bind(this, &TBookForm::DBNavigatorClick);
  DBNavigator->SetTabOrder(0);
  DBNavigator->SetAccessibleName(QStringLiteral("Reviews"));

  Panel2 = CreateControl<TPanel>(this, "Panel2", this, 0, 41, 632, 412);
  Panel2->SetAlign(alClient);
  Panel2->SetBevelInner(bvLowered);
  Panel2->SetBorderWidth(4);
  Panel2->SetTabOrder(1);

  ScrollBox = CreateControl<TScrollBox>(this, "ScrollBox", Panel2, 6, 6, 620, 400);
  ScrollBox->SetAlign(alClient);
  ScrollBox->SetBorderStyle(bsNone);
  ScrollBox->SetAutoScroll(false);
  ScrollBox->HorzScrollBar()->SetMargin(6);
  ScrollBox->HorzScrollBar()->SetRange(319);
  ScrollBox->VertScrollBar()->SetMargin(6);
  ScrollBox->VertScrollBar()->SetRange(198);
  ScrollBox->SetTabOrder(0);

  auto label = [this](const char *name, int left, int top, const char *caption) {
    TLabel *l = CreateControl<TLabel>(this, name, ScrollBox, left, top, 0, 0);
    l->SetCaption(QString::fromLatin1(caption));
    return l;
  };
  auto edit = [this](const char *name, int left, int top, int width, const char *field,
                     int tabOrder) {
    TDBEdit *e = CreateControl<TDBEdit>(this, name, ScrollBox, left, top, width, 20);
    e->SetDataSource(DataSource1);
    e->SetDataField(QString::fromLatin1(field));
    Bold(e);
    e->SetTabOrder(tabOrder);
    return e;
  };

  Label1 = label("Label1", 6, 6, "Title:");
  EditTitle = edit("EditTitle", 6, 21, 375, "Title", 0);
  Label1->SetFocusControl(EditTitle);
  Label2 = label("Label2", 6, 44, "Author:");
  EditAuthor = edit("EditAuthor", 6, 59, 375, "Author", 1);
  Label2->SetFocusControl(EditAuthor);
  Label3 = label("Label3", 6, 82, "ISBN:");
  EditISBN = edit("EditISBN", 6, 97, 128, "ISBN", 2);
  Label3->SetFocusControl(EditISBN);
  Label4 = label("Label4", 140, 82, "Publisher:");
  EditPublisher = edit("EditPublisher", 140, 97, 174, "Publisher", 3);
  Label4->SetFocusControl(EditPublisher);
  Label5 = label("Label5", 318, 82, "Price (US$):");
  EditPrice = edit("EditPrice", 323, 97, 60, "Price", 4);
  Label5->SetFocusControl(EditPrice);
  Label6 = label("Label6", 6, 120, "Source Code:");
  EditCode = edit("EditCode", 6, 135, 128, "Code", 5);
  EditCode->OnKeyPress = Bind(this, &TBookForm::EditCodeKeyPress);
  Label6->SetFocusControl(EditCode);
  Label8 = label("Label8", 140, 120, "Level:");

  LevelComboBox = CreateControl<TComboBox>(this, "LevelComboBox", ScrollBox, 140, 135, 174, 20);
  LevelComboBox->SetStyle(csDropDownList);
  LevelComboBox->SetItems(
      {QStringLiteral("Beginner"), QStringLiteral("Intermediate"), QStringLiteral("Advanced")});
  Bold(LevelComboBox);
  LevelComboBox->OnClick = Bind(this, &TBookForm::DataOnScreenChanged);
  LevelComboBox->SetTabOrder(8);

  const char *ratingTitles[] = {"Technical Contents Quality:", "Quality of Writing:",
                                "Value for Money:", "Overall Assessment:"};
  const char *labelNames[] = {"Label9", "Label10", "Label11", "Label12"};
  const char *groupNames[] = {"RadioGroup1", "RadioGroup2", "RadioGroup3", "RadioGroup4"};
  TLabel **labels[] = {&Label9, &Label10, &Label11, &Label12};
  TRadioGroup **groups[] = {&RadioGroup1, &RadioGroup2, &RadioGroup3, &RadioGroup4};
  for (int i = 0; i < 4; ++i) {
    const int top = 174 + 28 * i;
    TLabel *l = CreateControl<TLabel>(this, labelNames[i], ScrollBox, 4, top, 130, 13);
    l->SetAutoSize(false);
    l->SetAlignment(taRightJustify);
    l->SetCaption(QString::fromLatin1(ratingTitles[i]));
    *labels[i] = l;
    TRadioGroup *g =
        CreateControl<TRadioGroup>(this, groupNames[i], ScrollBox, 139, 160 + 28 * i, 245, 32);
    g->SetColumns(5);
    g->SetItems({QStringLiteral("Bad"), QStringLiteral("Poor"), QStringLiteral("Fair"),
                 QStringLiteral("Good"), QStringLiteral("Best")});
    g->OnClick = Bind(this, &TBookForm::DataOnScreenChanged);
    g->SetTabOrder(9 + i);
    // The label names the group for a screen reader (its caption shows the
    // stored value).
    l->SetFocusControl(g);
    *groups[i] = g;
  }

  Image1 = CreateControl<TImage>(this, "Image1", ScrollBox, 323, 124, 60, 40);
  Image1->Picture()->SetImage(BookPicture());
  Image1->PictureChanged();
  Image1->SetPopupMenu(PopupMenu1);
  Image1->OnDblClick = Bind(this, &TBookForm::Image1DblClick);

  Label7 = label("Label7", 391, 4, "Cover:");

  DBImage1 = CreateControl<TDBImage>(this, "DBImage1", ScrollBox, 392, 20, 229, 256);
  DBImage1->SetDataSource(DataSource1);
  DBImage1->SetDataField(QStringLiteral("Cover"));
  DBImage1->SetBorderStyle(bsNone);
  DBImage1->SetCenter(false);
  DBImage1->SetStretch(false);
  DBImage1->SetFlat(true);
  Bold(DBImage1);
  DBImage1->SetTabOrder(6);
  DBImage1->OnDblClick = Bind(this, &TBookForm::DBImage1DblClick);
  Label7->SetFocusControl(DBImage1);

  DBMemo1 = CreateControl<TDBMemo>(this, "DBMemo1", ScrollBox, 6, 283, 607, 113);
  DBMemo1->SetDataSource(DataSource1);
  DBMemo1->SetDataField(QStringLiteral("Comments"));
  DBMemo1->SetColor(clBtnFace);
  DBMemo1->SetScrollBars(ssVertical);
  Bold(DBMemo1);
  DBMemo1->SetTabOrder(7);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName(QStringLiteral("OpenDialog1"));
  OpenDialog1->SetTitle(QStringLiteral("Book Cover Bitmap"));
  OpenDialog1->SetFilter(CoverFilter());
  OpenDialog1->SetDefaultExt(QStringLiteral("BMP"));

  // Shift+F10 or the Menu key reaches the menu from every control that has
  // no menu of its own (edits keep their editing menu).
  SetPopupMenu(PopupMenu1);
  SetActiveControl(Panel1);
}

void TBookForm::CreateFields() {
  // One field object per field of the record, named after the table and the
  // field (Table1Title), in the record's order of declaration.
  for (const TReviewField &f : ReviewFields) {
    TField *field = CreateField(this, f.DataType);
    field->SetName(String("Table1") + f.Name);
    field->SetFieldName(f.Name);
    field->SetSize(f.Size);
    field->SetRequired(f.Required);
    field->SetDataSet(Table1);
  }
  Table1Level = FieldObject<TSmallintField>(this, "Level");
  Table1TechnicalContentsQuality = FieldObject<TSmallintField>(this, "TechnicalContentsQuality");
  Table1QualityOfWriting = FieldObject<TSmallintField>(this, "QualityOfWriting");
  Table1ValueForMoney = FieldObject<TSmallintField>(this, "ValueForMoney");
  Table1OverallAssessment = FieldObject<TSmallintField>(this, "OverallAssessment");
  Table1ISBN = FieldObject<TStringField>(this, "ISBN");
  Table1Title = FieldObject<TStringField>(this, "Title");
  Table1Author = FieldObject<TStringField>(this, "Author");
  Table1Publisher = FieldObject<TStringField>(this, "Publisher");
  Table1Price = FieldObject<TCurrencyField>(this, "Price");
  Table1Code = FieldObject<TStringField>(this, "Code");
  Table1Comments = FieldObject<TMemoField>(this, "Comments");
  Table1Cover = FieldObject<TGraphicField>(this, "Cover");
}

void TBookForm::FormCreate(TObject *) {
  TCurrencySettings &currency = CurrencySettings();
  currency.CurrencyString = QStringLiteral("$ ");
  currency.CurrencyFormat = 0;
  currency.CurrencyDecimals = 2;
  // A negative price takes the positive form with a sign or in parentheses,
  // as the locale prefers: its own layout may put the currency after the
  // amount ("-1,234.50$"), which reads wrongly beside "$ 1,234.50".
  switch (currency.NegCurrFormat) {
  case 0:
  case 4:
  case 14:
  case 15:
    currency.NegCurrFormat = 0; // "($ 1,234.50)"
    break;
  default:
    currency.NegCurrFormat = 1; // "-$ 1,234.50"
    break;
  }

  // A record without a cover shows only the window's background there.
  DBImage1->SetColor(Color());

  const TBookStartup startup = ProcessStartup();
  // Whole strings, case-sensitive, byte for byte. Compared as UTF-8: a
  // narrowing conversion would turn an unmappable character into '?' and let
  // it pass for one.
  if (startup.Argument.toUtf8() != QByteArray(EditorModeCode())) {
    FUpdateLock = 1;
    Table1->SetReadOnly(true);
    DataSource1->SetAutoEdit(false);
    for (TDBEdit *edit : {EditTitle, EditAuthor, EditISBN, EditPublisher, EditPrice, EditCode})
      edit->SetReadOnly(true);
    DBImage1->SetReadOnly(true);
    DBMemo1->SetReadOnly(true);
    LevelComboBox->SetEnabled(false);
    for (TRadioGroup *group : {RadioGroup1, RadioGroup2, RadioGroup3, RadioGroup4})
      group->SetEnabled(false);
    // Less every button that changes the table; 101 pixels keep the four
    // buttons left 25 pixels wide.
    constexpr TButtonSet changing = NavButton(nbInsert) | NavButton(nbDelete) | NavButton(nbEdit) |
                                    NavButton(nbPost) | NavButton(nbCancel) | NavButton(nbRefresh);
    static_assert(changing == 0x03F0, "bits 4 to 9 with First as bit 0");
    DBNavigator->SetVisibleButtons(DBNavigator->VisibleButtons() & ~changing);
    DBNavigator->SetWidth(101);
  } else {
    FUpdateLock = 0;
  }

  const String chosen = DatabaseLocation();
  const TTableLocation location = ReviewTableLocation(startup.ProgramFile);
  Table1->SetDatabaseName(chosen.isEmpty() ? location.Directory : chosen);
  WatchChanges();
  try {
    Table1->Open();
  } catch (const Exception &) {
    if (!chosen.isEmpty() || !NothingAt(location.Directory + Table1->TableName())) throw;
    // Rather than the engine's "cannot open the file", say what to do.
    const String programDir = startup.ProgramFile.left(startup.ProgramFile.lastIndexOf(u'/') + 1);
    if (OfferNewTable(location, programDir, FUpdateLock == 0)) Table1->Open();
  }
}

void TBookForm::FormCloseQuery(TObject *, bool &) {
  if (Table1->Active()) Table1->CheckBrowseMode();
}

void TBookForm::UpdateDataOnScreen() {
  // The record number first: on a closed table this fails and nothing
  // changes. An empty table has no current record to number; it shows 0.
  const std::int32_t recNo = Table1->Active() && Table1->IsEmpty() ? 0 : TableRecNo(Table1);
  const String path = lp::IsServerLocation(Table1->DatabaseName().toStdString())
                          ? ShownLocation(Table1->DatabaseName())
                          : Table1->DatabaseName() + Table1->TableName();
  const String head = QStringLiteral("(%1/%2)    ").arg(recNo).arg(Table1->RecordCount());
  const String tail = QStringLiteral("    ");
  // The caption is right-justified: a path too long for the room beside the
  // navigator would push the record numbers out at the left. Such a path
  // loses its middle on screen; the hint shows it whole.
  const QFontMetrics metrics(Panel1->Font()->Handle());
  const int room = Panel1->ClientWidth() - (DBNavigator->Left() + DBNavigator->Width()) -
                   kCaptionGap - metrics.horizontalAdvance(head + tail);
  Panel1->SetCaption(head + metrics.elidedText(path, Qt::ElideMiddle, std::max(0, room)) + tail);
  Panel1->SetHint(path);

  TLockGuard lock(FUpdateLock);
  const std::pair<TRadioGroup *, TSmallintField *> ratings[] = {
      {RadioGroup1, Table1TechnicalContentsQuality},
      {RadioGroup2, Table1QualityOfWriting},
      {RadioGroup3, Table1ValueForMoney},
      {RadioGroup4, Table1OverallAssessment}};
  for (const auto &[group, field] : ratings) {
    const int value = field->AsInteger();
    group->SetItemIndex(value - 1);
    group->SetCaption(IntToStr(value));
  }
  LevelComboBox->SetItemIndex(Table1Level->AsInteger() - 1);
  // A keyboard user moving through the records keeps the navigator.
  if (isVisible() && !DBNavigator->Focused()) Panel1->SetFocus();
  WatchChanges();
}

void TBookForm::Table1After(TDataSet *) {
  UpdateDataOnScreen();
  // News that arrived during an edit: taken once the dataset is back at rest.
  if (FChangesPending) QTimer::singleShot(0, this, [this] { TakeChanges(); });
}

void TBookForm::WatchChanges() {
  auto *cursor = Table1->Active() ? dynamic_cast<lp::TPgCursor *>(Table1->Handle()) : nullptr;
  const int socket = cursor ? cursor->ChangeSocket() : -1;
  if (FChangeNotifier && FChangeNotifier->socket() == socket) return;
  if (FChangeNotifier) {
    // It may be the one whose signal runs now.
    FChangeNotifier->setEnabled(false);
    FChangeNotifier->deleteLater();
    FChangeNotifier = nullptr;
  }
  if (socket < 0) return;
  FChangeNotifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
  connect(FChangeNotifier, &QSocketNotifier::activated, this, [this] { TakeChanges(); });
}

void TBookForm::TakeChanges() {
  // The connection is busy reading for the index; UseIndex comes back here.
  if (FIndexBusy) return;
  auto *cursor = Table1->Active() ? dynamic_cast<lp::TPgCursor *>(Table1->Handle()) : nullptr;
  if (!cursor) return;
  if (cursor->TakeChanges()) {
    FChangesPending = true;
    FReviewIndex->Reset();
  }
  WatchChanges(); // a connection that broke is watched no more
  if (!FChangesPending || Table1->State() != dsBrowse) return;
  FChangesPending = false;
  try {
    Table1->Refresh();
  } catch (const Exception &) {
    // The server went away: the user's next action says so and reconnects.
    return;
  }
  UpdateDataOnScreen();
}

void TBookForm::DBNavigatorClick(TObject *, TNavigateBtn) {
  UpdateDataOnScreen();
}

void TBookForm::DataOnScreenChanged(TObject *) {
  if (FUpdateLock != 0) return;
  Table1->Edit();
  const std::pair<TRadioGroup *, TSmallintField *> ratings[] = {
      {RadioGroup1, Table1TechnicalContentsQuality},
      {RadioGroup2, Table1QualityOfWriting},
      {RadioGroup3, Table1ValueForMoney},
      {RadioGroup4, Table1OverallAssessment}};
  for (const auto &[group, field] : ratings) {
    field->SetAsInteger(group->ItemIndex() + 1);
    group->SetCaption(IntToStr(field->AsInteger()));
  }
  Table1Level->SetAsInteger(LevelComboBox->ItemIndex() + 1);
}

void TBookForm::EditCodeKeyPress(TObject *, char &Key) {
  // The text the box shows, not the field's stored value.
  if (!EditCode->Text().isEmpty()) return;
  static const struct {
    char key;
    const char *medium;
  } shortcuts[] = {{'C', "CD-ROM"}, {'D', "Disk"}, {'N', "None"}, {'O', "On-line"}};
  for (const auto &shortcut : shortcuts) {
    if (Key != shortcut.key) continue;
    EditCode->SetText(QString::fromLatin1(shortcut.medium));
    Key = 0;
    return;
  }
}

void TBookForm::DBImage1DblClick(TObject *) {
  if (!Table1->Active()) return;
  // A cover is only loaded where there is none.
  if (!Table1Cover->IsNull()) return;
  if (!OpenDialog1->Execute()) return;
  Table1->Edit();
  Table1Cover->LoadFromFile(OpenDialog1->FileName());
}

void TBookForm::Image1DblClick(TObject *Sender) {
  ShowSplashVariant(Sender == TheVantorMagazine1 ? svMagazine : svAbout);
}

void TBookForm::Reviewer1Click(TObject *) {
  const String cr(u'\r');
  ShowInformation(QStringLiteral("To the authors and publishers of Vantor 2 books:") + cr +
                  QStringLiteral("if you want your books reviewed in this database,") + cr +
                  QStringLiteral("please send a review copy to me (") +
                  QString::fromUtf8(ReviewerAccount()) + QStringLiteral(").") + cr + cr +
                  QString::fromUtf8(ReviewerName()) + QStringLiteral(" (aka ") +
                  QString::fromUtf8(ReviewerNickname()) + QStringLiteral(")") + cr +
                  QString::fromUtf8(ReviewerStreet()) + cr + QString::fromUtf8(ReviewerTown()) +
                  cr + QString::fromUtf8(ReviewerCountry()));
}

void TBookForm::TomeviewontheWWW1Click(TObject *) {
  const String cr(u'\r');
  ShowInformation(QStringLiteral("The latest updates of this database can be seen on the web at") +
                  cr + QString::fromUtf8(UpdatesAddress()) + cr +
                  QStringLiteral("where you find the screenshots of all book reviews."));
}

// ---------------------------------------------------------------------------
// Finding and ISBN checks

void TBookForm::UseIndex(const std::function<void(const TIndexProgress &)> &Use) {
  TakeChanges();
  {
    TScopedValue<bool> busy(FIndexBusy, true);
    TIndexProgressBox progress(this);
    Use(std::ref(progress));
  }
  // News that came in with the index's read (libpq keeps it without the
  // socket waking anyone) or was held back meanwhile.
  QTimer::singleShot(0, this, [this] { TakeChanges(); });
}

void TBookForm::GoToRecord(std::int64_t Index) {
  const std::int64_t here = Table1->RecNo() - 1;
  if (Index != here) Table1->MoveBy(static_cast<int>(Index - here));
  UpdateDataOnScreen();
}

void TBookForm::Find1Click(TObject *) {
  String text = FFindText;
  if (!InputQuery(QStringLiteral("Find"),
                  QStringLiteral("Find the review whose title, author, ISBN or publisher holds:"),
                  text))
    return;
  FFindText = text;
  FindAgain(true);
}

bool TBookForm::FindAgain(bool Forward) {
  if (FFindText.trimmed().isEmpty()) {
    String text;
    if (!InputQuery(QStringLiteral("Find"),
                    QStringLiteral("Find the review whose title, author, ISBN or publisher holds:"),
                    text) ||
        text.trimmed().isEmpty())
      return false;
    FFindText = text;
  }
  Table1->CheckActive();
  std::int64_t found = -1;
  UseIndex([&](const TIndexProgress &Progress) {
    found = FReviewIndex->Find(FFindText, Table1->RecNo() - 1, Forward, Progress);
  });
  if (found < 0) {
    ShowInformation(QStringLiteral("No review holds \"%1\".").arg(FFindText));
    return false;
  }
  GoToRecord(found);
  return true;
}

void TBookForm::FormKeyDown(TObject *, Word &Key, TShiftState Shift) {
  const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  constexpr Word vkF3 = VK_F1 + 2;
  if (Key == 'F' && mods == ssCtrl) {
    Key = 0;
    Find1Click(this);
  } else if (Key == vkF3 && (mods == 0 || mods == ssShift)) {
    Key = 0;
    FindAgain(mods == 0);
  }
}

void TBookForm::Table1BeforePost(TDataSet *) {
  const String isbn = Table1ISBN->AsString();
  const bool editing = Table1->State() == dsEdit;
  if (editing && isbn == FIsbnAsRead) return;
  const String cr(u'\r');
  QStringList problems;
  if (IsbnCheck(isbn) == icBadCheckDigit)
    problems << QStringLiteral("The check digit of the ISBN \"%1\" is wrong.").arg(isbn);
  std::vector<std::int64_t> same;
  UseIndex([&](const TIndexProgress &Progress) {
    same = FReviewIndex->SameIsbn(isbn, editing ? Table1->RecNo() - 1 : -1, Progress);
  });
  constexpr std::size_t kNamed = 3;
  for (std::size_t i = 0; i < same.size() && i < kNamed; ++i)
    problems << QStringLiteral("Review %1, \"%2\", already has the ISBN \"%3\".")
                    .arg(same[i] + 1)
                    .arg(FReviewIndex->Text(same[i], "Title"), FReviewIndex->Text(same[i], "ISBN"));
  if (same.size() > kNamed)
    problems << QStringLiteral("%1 more reviews have it too.").arg(same.size() - kNamed);
  if (problems.isEmpty()) return;
  if (MessageDlg(problems.join(cr) + cr + cr +
                     QStringLiteral("Post this review anyway? No goes back to it."),
                 mtWarning, mbYes | mbNo, 0) == mrYes)
    return;
  if (isVisible() && EditISBN->CanFocus()) EditISBN->SetFocus();
  Abort();
}
