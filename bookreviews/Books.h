// Unit Books: the review window (TBookForm) and the record-number query of
// its table (TableRecNo).
#pragma once

#include "BuildSettings.h"
#include "DBNavigator.h"
#include "Form.h"

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
namespace lp {
class TComboBox;
class TCurrencyField;
class TDataSet;
class TDataSource;
class TDBEdit;
class TDBImage;
class TDBMemo;
class TField;
class TGraphicField;
class TImage;
class TLabel;
class TMemoField;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TPopupMenu;
class TRadioGroup;
class TScrollBox;
class TSmallintField;
class TStringField;
class TTable;
} // namespace lp
using namespace lp;

class TReviewIndex;

// The number of Table's current record as its engine numbers it: the sequence
// number when the engine keeps sequence numbers (numbering kind 1), the
// physical record number when it keeps physical numbers (kind 0), 0 when it
// keeps neither. A closed table throws EDatabaseError "Cannot perform this
// operation on a closed dataset" before the engine is asked; the engine's
// failures (a bad cursor, no current record) propagate as EDBEngineError.
// Precondition: Table is not null.
std::int32_t TableRecNo(TTable *Table);

// What FormCreate reads of the process: the first command-line argument as
// the process was started (from /proc/self/cmdline, so the application's own
// options, which it removes from its argument list, still count; "" when none
// was given) and the full path of the running program's file, as Linux
// reports it through /proc/self/exe (symbolic links resolved, so a link to the
// program uses the table beside the real file).
struct TBookStartup {
  String Argument;
  String ProgramFile;
};
TBookStartup ProcessStartup();
// Tests only: makes ProcessStartup return Value until called with null.
// Value is copied.
void SetProcessStartupForTesting(const TBookStartup *Value);
// Tests only: the find index's progress box shows once its build has taken Ms
// milliseconds (0: at its first report); a negative Ms restores the usual
// half second.
void SetIndexProgressDelayForTesting(int Ms);

// The book review window. Owns every component below (they are deleted with
// the form); the layout, fonts, tab order and bindings are made by the
// constructor as the form's stored description, FormCreate then picks the
// mode and opens the table.
//
// Modes: a first argument equal to EditorModeCode() gives editor mode (insert,
// edit, post through the navigator; the level list and rating groups write
// back); anything else gives read-only mode (the table is opened read-only,
// nothing can be typed, the navigator only moves).
//
// Failures: a table that cannot be opened is reported by the application's
// error box with the engine's message; the window still opens, without a
// record, with an empty status caption and a disabled navigator.
class TBookForm : public TForm {
public:
  // Builds the components under the loading state; the loader
  // (CreateForm / TApplication::CreateForm) then runs Loaded and FormCreate.
  explicit TBookForm(TComponent *AOwner);
  ~TBookForm() override;

  // The form's components, as its stored description names them. Owned by the
  // form; valid while it lives.
  TPopupMenu *PopupMenu1;
  TMenuItem *About1;
  TMenuItem *TheVantorMagazine1;
  TMenuItem *TomeviewontheWWW1;
  TMenuItem *N1;
  TMenuItem *Reviewer1;
  TMenuItem *N2;
  TMenuItem *Find1;
  TPanel *Panel1;
  TDBNavigator *DBNavigator;
  TPanel *Panel2;
  TScrollBox *ScrollBox;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
  TLabel *Label9, *Label10, *Label11, *Label12;
  TDBEdit *EditTitle, *EditAuthor, *EditISBN, *EditPublisher, *EditPrice, *EditCode;
  TComboBox *LevelComboBox;
  TRadioGroup *RadioGroup1, *RadioGroup2, *RadioGroup3, *RadioGroup4;
  TImage *Image1;
  TDBImage *DBImage1;
  TDBMemo *DBMemo1;
  TTable *Table1;
  TDataSource *DataSource1;
  TSmallintField *Table1Level;
  TSmallintField *Table1TechnicalContentsQuality;
  TSmallintField *Table1QualityOfWriting;
  TSmallintField *Table1ValueForMoney;
  TSmallintField *Table1OverallAssessment;
  TStringField *Table1ISBN;
  TStringField *Table1Title;
  TStringField *Table1Author;
  TStringField *Table1Publisher;
  TCurrencyField *Table1Price;
  TStringField *Table1Code;
  TMemoField *Table1Comments;
  TGraphicField *Table1Cover;
  TOpenDialog *OpenDialog1;

  // Event handlers, bound by the constructor.
  // Start-up: currency settings ("$ " before the amount, 2 decimals; a
  // negative amount with a sign or in parentheses around that same form, as
  // the locale prefers), the cover's colour, the mode, the table's directory
  // (ReviewTableLocation), opening the table. Where no table is yet (a first
  // run) an editor is asked whether to create an empty one there and a
  // browser is told where it is looked for and how to make one; either way
  // without a table the window stays empty. Any other opening failure
  // propagates (the loader shows it) with the mode settings already made.
  void FormCreate(TObject *Sender);
  // Closing the window keeps a record still being edited: it is posted, as a
  // move to another record posts it. When the table refuses it (a value that
  // does not convert, a rule it breaks) the error shows and the window stays
  // open, so nothing typed is lost; Escape or Cancel then discards it.
  void FormCloseQuery(TObject *Sender, bool &CanClose);
  // After open, cancel and delete: refreshes the record display.
  void Table1After(TDataSet *DataSet);
  // After every navigator button's action: refreshes the record display.
  void DBNavigatorClick(TObject *Sender, TNavigateBtn Button);
  // A click on the level list or a rating group: in editor mode, starts
  // editing the record and writes all five values back (no selection writes
  // 0). Does nothing while a display runs and never in read-only mode.
  void DataOnScreenChanged(TObject *Sender);

  // A character typed into EditCode: while the box shows no text, "C", "D",
  // "N" and "O" fill it with "CD-ROM", "Disk", "None" and "On-line" and are
  // swallowed; every other key goes through unchanged. Only the box's text
  // changes: it reaches the field when the box is left or the record posted.
  void EditCodeKeyPress(TObject *Sender, char &Key);
  // A double click on the cover: where the record has none, asks for a bitmap
  // file, starts editing and loads the file into the cover; the record stays
  // in editing until posted or cancelled. Nothing happens on a closed table,
  // over a cover or when the dialog is cancelled. A read-only table fails
  // after the dialog with "Cannot modify a read-only dataset" and nothing is
  // loaded; a file that is no picture fails with the field's message.
  void DBImage1DblClick(TObject *Sender);
  // A double click on Image1, or the menu's about and magazine items: a new
  // about window (the magazine variant for TheVantorMagazine1), not kept.
  void Image1DblClick(TObject *Sender);
  // The reviewer's invitation to authors and publishers, with his account and
  // address, in an information box.
  void Reviewer1Click(TObject *Sender);
  // Where the database's latest updates are published, in an information box.
  void TomeviewontheWWW1Click(TObject *Sender);

  // Ctrl+F or the menu's Find...: asks for a text (the last one offered) and
  // moves to the next review whose Title, Author, ISBN or Publisher holds
  // it, letter case and accents ignored, wrapping past the last review. A
  // cancelled question does nothing; a text no review holds is said in an
  // information box and the window stays where it was. Moving posts an edited
  // record as any move does; the find itself writes nothing.
  void Find1Click(TObject *Sender);
  // The next (Forward) or previous review holding the text of the last find;
  // asks for a text as Find1Click does when there was none. Returns whether
  // one was found.
  bool FindAgain(bool Forward);
  // Ctrl+F finds, F3 finds the next and Shift+F3 the previous review; other
  // keys go on to the focused control.
  void FormKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
  // Before a new or changed ISBN is stored: a check digit that does not fit
  // an ISBN-10 or ISBN-13, or an ISBN another review holds (hyphens and
  // spaces ignored; named by record number and title), is shown in a warning
  // that asks whether to post anyway. Yes posts; No calls the post off
  // (EAbort) and leaves the record in editing with the focus on the ISBN.
  // An ISBN left as it was read is not asked about again.
  void Table1BeforePost(TDataSet *DataSet);

  // The re-entrancy counter: 0 in editor mode and 1 in read-only mode at rest.
  std::int16_t UpdateLock() const { return FUpdateLock; }

private:
  // Status caption, ratings and level from the current record; moves the
  // focus to Panel1 when the window is visible. A table path too long for the
  // room beside the navigator loses its middle in the caption ("...") so the
  // record numbers stay in view; Panel1's hint always holds the whole path.
  void UpdateDataOnScreen();
  void CreateComponents();
  void CreateFields();
  // On a shared server, another user's post reaches a browsing window by
  // itself: WatchChanges keeps a socket notifier on the table's connection
  // (none for a table file, and none while the connection is down: the next
  // action reconnects and watching resumes); TakeChanges refreshes the table
  // (the current review stays current) and the display. While a review is
  // being edited the news waits until the edit ends, so typing is never
  // disturbed; the find's index is dropped at once all the same, so that a
  // find or an ISBN check made meanwhile reads the records afresh. A find and
  // an ISBN check take the news first, in case it has not been handled yet.
  void WatchChanges();
  void TakeChanges();

  // Runs Use, a find or an ISBN check, with other users' news taken first
  // (the index is dropped if there is any) and a progress box for Use to pass
  // on while it builds the index. The box's event loop runs during the build
  // while the table's connection is busy with the read, so news waits until
  // Use is done and is taken from the event loop afterwards. What Use throws
  // propagates.
  using TIndexProgress = std::function<bool(std::int64_t Done, std::int64_t Total)>;
  void UseIndex(const std::function<void(const TIndexProgress &)> &Use);
  // Moves to the record at Index (0-based) and shows it.
  void GoToRecord(std::int64_t Index);

  std::int16_t FUpdateLock = 0;
  // The searchable texts of the open table, built on the first find or ISBN
  // check.
  std::unique_ptr<TReviewIndex> FReviewIndex;
  String FFindText;
  // The ISBN of the record being edited as it was read.
  String FIsbnAsRead;
  QSocketNotifier *FChangeNotifier = nullptr;
  bool FChangesPending = false;
  bool FIndexBusy = false; // UseIndex is running
};
