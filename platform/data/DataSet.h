// Datasets: the record states, the current record, navigation and editing over
// an engine cursor (DbEngine.h). TTable is the dataset of one table file.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"
#include "DbEngine.h"

#include <memory>
#include <vector>

namespace lp {

class TField;
class TDataLink;
class TDataSource;
class TDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// What a dataset tells its data sources and their links (see DataSource.h).
enum TDataEvent {
  deFieldChange,   // one field of the current record changed (Info: the TField*)
  deRecordChange,  // the current record's values changed as a whole
  deDataSetChange, // another record became current, or it was re-read
  deUpdateState,   // the state changed (browse/edit/insert; opening and closing too)
  deActiveChange,  // opened or closed
  deUpdateRecord,  // write pending control edits into the fields, now
  deFocusControl   // focus the control that shows the field (Info: the TField*)
};

using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;

// A dataset. Owns its engine cursor while open and the fields it creates itself;
// persistent fields (created by a form with SetDataSet) are owned by their owner
// and only registered here.
//
// Every operation that needs an open dataset throws EDatabaseError "Cannot
// perform this operation on a closed dataset" when it is closed, before the
// engine is asked; every write on a read-only dataset throws "Cannot modify a
// read-only dataset". Engine failures propagate as EDBEngineError. A failing
// operation leaves the state and the current record as they were.
class TDataSet : public TComponent {
public:
  explicit TDataSet(TComponent *AOwner);
  // Closes (discarding an unposted edit) and unlinks every field and data source.
  ~TDataSet() override;

  // Opening and closing. Open runs AfterOpen once the dataset is active and on
  // its first record; an exception from AfterOpen propagates with the dataset
  // left open. Declared (persistent) fields must match the table: a field the
  // table lacks, holds with another type, or holds with a larger size than the
  // field declares fails the open with a message naming the table and the
  // field, and the dataset stays closed. Close discards an unposted edit.
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }

  // Navigation; each first posts an edit in progress when the record was
  // modified (else cancels it), like leaving the record does, then runs
  // AfterScroll. BOF/EOF: at the first/last record after a move that could not go
  // further (both true for an empty dataset).
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves by Distance records, stopping at either end. Returns the records moved.
  int MoveBy(int Distance);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  // The number of records stored (an inserted, unposted record is not counted).
  int RecordCount();
  bool IsEmpty();
  // The current record's position in the table's order counted from 1; 0 while
  // inserting or when the dataset holds no record.
  int RecNo();

  // Editing. Insert and Append start a new, empty record (it is stored at the
  // end of the table's order when posted). Edit starts editing the current
  // record; it does nothing while editing or inserting and inserts when the
  // dataset holds no record. Post writes the record in one engine transaction
  // (an edited record: only the fields whose value differs from the record as
  // read, so stored values the fields cannot hold survive a post):
  // first deUpdateRecord lets controls write their text back, then the required
  // fields are checked in the order of declaration: the first empty one gets
  // FocusControl and "Field '%s' must have a value"; the record stays in editing.
  // Post outside editing throws "Dataset not in edit or insert mode". Cancel
  // restores the record as it was (no-op, and no AfterCancel, when not editing).
  // Delete removes the current record (cancels an insert instead). Refresh
  // re-reads the table and the current record.
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  void Refresh();
  // True while editing or inserting and a field was set since.
  bool Modified() const { return FModified; }
  // Ends an edit or insert as a move to another record does: the controls'
  // text goes into the fields, then Post when a field changed, Cancel when
  // none did; browsing, it does nothing. A refused value or post throws and
  // leaves the record in editing. Throws EDatabaseError on a closed dataset.
  void CheckBrowseMode();
  // Writes pending control edits into the fields (deUpdateRecord); throws "Dataset
  // not in edit or insert mode" when not editing.
  void UpdateRecord();
  // Whether the dataset is open and can be written.
  virtual bool CanModify() const;

  // Fields in the order of declaration (persistent) or of the table (created at
  // open when none were declared).
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // Precondition: 0 <= Index < FieldCount(); otherwise throws EListError
  // "List index out of bounds (%d)", as every list of the layer does.
  TField *Fields(int Index) const;
  // The field with that name (case-insensitive), or null / EDatabaseError
  // "Field '%s' not found".
  TField *FindField(const String &FieldName) const;
  TField *FieldByName(const String &FieldName) const;

  // Runs inside Post once the controls' text is in the fields and the required
  // fields are filled, before anything is written; a handler that throws
  // (EAbort to say nothing) stops the post with the record still in editing.
  TDataSetNotifyEvent BeforePost;
  // Events, each run after its operation has completed.
  TDataSetNotifyEvent AfterOpen, AfterClose, AfterPost, AfterCancel, AfterDelete, AfterScroll,
      AfterInsert, AfterEdit, AfterRefresh;

  // The engine cursor of an open dataset (null when closed), for engine queries
  // such as the record numbers. Owned by the dataset.
  TDbCursor *Handle() const { return FCursor.get(); }
  // Brings the engine's cursor to the dataset's current record (the record the
  // controls show; while inserting, the record that was current before). No-op
  // when the dataset holds no record. Throws when closed.
  void UpdateCursorPos();

  // Internal protocol between datasets, fields and data sources.
  void DataEvent(TDataEvent Event, TField *Field = nullptr);
  void RegisterField(TField *Field);
  void UnregisterField(TField *Field);
  void RegisterDataSource(TDataSource *Source);
  void UnregisterDataSource(TDataSource *Source);
  // The current record buffer (values in engine field order).
  const TFieldValue &FieldData(int FieldNo) const;
  void SetFieldData(TField *Field, TFieldValue Value);
  void CheckActive() const;

protected:
  // Opens the engine cursor; the dataset type decides what to open.
  virtual std::unique_ptr<TDbCursor> OpenCursor() = 0;
  // What messages call the dataset's source: the component's name here.
  virtual String SourceName() const;

private:
  void SetState(TDataSetState Value);
  void BindFields();
  void UnbindFields();
  void ReadCurrent();
  void CheckCanModify() const;
  void StartInsert();

  TDataSetState FState = dsInactive;
  std::unique_ptr<TDbCursor> FCursor;
  std::vector<TField *> FFields;
  std::vector<TField *> FOwnFields; // created at open; deleted at close
  std::vector<TDataSource *> FDataSources;
  TRecordValues FBuffer;    // the current record as shown and edited
  TRecordValues FOldBuffer; // the record before Edit or Insert, for Cancel
  bool FHasCurrent = false; // the dataset stands on a stored record
  TBookmark FCurrent = 0;   // that record (kept while inserting: Cancel returns to it)
  bool FModified = false;
  bool FBof = true;
  bool FEof = true;
};

// A table opened through an engine: unless SetEngine says otherwise, the
// PostgreSQL engine when DatabaseName is a server location (a "postgresql://"
// URI, see PgEngine.h) and the SQLite engine for a directory. For a file,
// DatabaseName is the directory, TableName the file name; the full path is
// DatabaseName followed by TableName (a '/' is put between them when
// DatabaseName does not end in one). Setting a property of an open table throws
// EDatabaseError "Cannot perform this operation on an open dataset".
class TTable : public TDataSet {
public:
  explicit TTable(TComponent *AOwner);

  const String &DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String &Value);
  const String &TableName() const { return FTableName; }
  void SetTableName(const String &Value);
  // Open for exclusive use: no other open of the same table may succeed.
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value);
  // Open read-only: nothing can be written and the file is not modified.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool CanModify() const override;

  // The engine that opens the table; must outlive the table. Null restores the
  // SQLite engine.
  void SetEngine(TDbEngine *Engine);

protected:
  std::unique_ptr<TDbCursor> OpenCursor() override;
  // The table file's path, as the engine's messages give it.
  String SourceName() const override;

private:
  void CheckInactive() const;

  String FDatabaseName;
  String FTableName;
  bool FExclusive = false;
  bool FReadOnly = false;
  TDbEngine *FEngine = nullptr;
};

} // namespace lp

#include "HeaderEnd.h"
