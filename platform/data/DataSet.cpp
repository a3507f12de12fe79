/*
 * Keeps one record of an engine cursor in FBuffer and lets fields and controls work on that copy.
 * Opening gets a cursor, ties each field to a column position and reads the first record;
 * SetFieldData changes only the buffer until Post hands it to the cursor. The record is remembered
 * by bookmark in FCurrent, because other users of the cursor may move it, so UpdateCursorPos has
 * to run before work that depends on the cursor's place. Changes reach the data sources through
 * DataEvent first and the After handlers last, when state and buffer already agree.
 */
#include "DataSet.h"

#include "DataSource.h"
#include "DbError.h"
#include "Fields.h"
#include "PgEngine.h"
#include "SqliteEngine.h"
#include "detail/DbConsts.h"

#include <QFile>
#include <algorithm>

namespace lp {

using namespace lp::detail;

namespace {

// What a field of each type holds, for messages.
const char *TypeDescription(TFieldType type) {
  switch (type) {
  case ftSmallint:
    return "16-bit integers";
  case ftString:
    return "text";
  case ftCurrency:
    return "money amounts";
  case ftMemo:
    return "memo text";
  case ftGraphic:
    return "pictures";
  default:
    return "values of an unknown type";
  }
}

// FieldData returns this by reference when a field has no slot in the buffer, so an unbound field
// or a closed dataset reads as empty.
const TFieldValue kEmpty;

} // namespace

TDataSet::TDataSet(TComponent *AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  Destroying();
  // Nothing is announced while dying: the owner's other components may already
  // be gone. Sources and persistent fields just forget this dataset.
  FState = dsInactive;
  FCursor.reset();
  // The list is emptied into a local one first: each deletion calls UnregisterField, which erases
  // from FOwnFields and would upset a loop running over it.
  std::vector<TField *> own;
  own.swap(FOwnFields);
  for (TField *field : own) delete field; // leaves FFields via UnregisterField
  // This loop and the next run over copies, so that a field or source can take itself off the
  // dataset's list while it is being unlinked.
  for (TField *field : std::vector<TField *>(FFields)) field->SetDataSet(nullptr);
  for (TDataSource *source : std::vector<TDataSource *>(FDataSources)) source->SetDataSet(nullptr);
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(SDataSetClosed);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) throw EDatabaseError(SDataSetReadOnly);
}

// An open dataset counts as writable here; TTable narrows this with its ReadOnly property.
bool TDataSet::CanModify() const {
  return Active();
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  DataEvent(deUpdateState);
}

void TDataSet::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    std::unique_ptr<TDbCursor> cursor = OpenCursor();
    FCursor = std::move(cursor);
    // FState is still dsInactive and no event has gone out, so a failed bind or first read is
    // undone by releasing the fields and the cursor alone.
    try {
      BindFields();
      FBuffer.assign(FCursor->FieldDefs().size(), TFieldValue());
      if (FCursor->RecordCount() > 0) FCursor->MoveTo(0);
      ReadCurrent();
    } catch (...) {
      UnbindFields();
      FCursor.reset();
      throw;
    }
    FBof = true;
    // Only an empty table starts at its end. With one record Eof stays false until a move fails to
    // go further, so a loop that runs until Eof still visits that record.
    FEof = !FHasCurrent;
    FModified = false;
    SetState(dsBrowse);
    DataEvent(deActiveChange);
    DataEvent(deDataSetChange);
    Fire(AfterOpen, this);
  } else {
    FModified = false;
    FState = dsBrowse; // an unposted edit is dropped, not posted
    // Listeners see Active() as false from here on, while the cursor and the buffer still exist.
    SetState(dsInactive);
    FCursor.reset();
    FBuffer.clear();
    FOldBuffer.clear();
    FHasCurrent = false;
    FBof = FEof = true;
    // Sent before UnbindFields, because that deletes the fields created at open and listeners may
    // still hold pointers to them. The buffer is already empty, so those fields read as empty.
    DataEvent(deActiveChange);
    UnbindFields();
    Fire(AfterClose, this);
  }
}

void TDataSet::BindFields() {
  const std::vector<TFieldDef> &defs = FCursor->FieldDefs();
  // One declared field is enough to prevent this: no fields are then created for the other
  // columns, which stay in the buffer without a field.
  if (FFields.empty()) {
    for (const TFieldDef &def : defs) {
      TField *field = CreateField(this, def.DataType);
      field->SetFieldName(String::fromStdString(def.Name));
      field->SetDataSet(this);
      FOwnFields.push_back(field);
    }
  }
  for (TField *field : FFields) {
    auto it = std::find_if(defs.begin(), defs.end(), [&](const TFieldDef &def) {
      return String::fromStdString(def.Name).compare(field->FieldName(), Qt::CaseInsensitive) == 0;
    });
    // A table that does not match the declared record is refused as a whole:
    // showing it would cut or misread values.
    if (it == defs.end())
      throw EDatabaseError(String(STableLacksField).arg(SourceName(), field->FieldName()));
    if (it->DataType != field->DataType())
      throw EDatabaseError(String(STableFieldType)
                               .arg(SourceName(), field->FieldName(), TypeDescription(it->DataType),
                                    TypeDescription(field->DataType())));
    // A field declared with size 20 accepts a column of 10 or 20 characters but refuses one of 30,
    // or one of size 0, which means no limit. A field of size 0 skips the check.
    if (field->DataType() == ftString && field->Size() > 0 &&
        (it->Size == 0 || it->Size > field->Size()))
      throw EDatabaseError(String(STableFieldWider)
                               .arg(SourceName(), field->FieldName(),
                                    it->Size == 0 ? String("text of any length")
                                                  : String("up to %1 characters").arg(it->Size))
                               .arg(field->Size()));
    // The number is the column's position in the cursor, not the field's place in FFields: a field
    // declared first for the third column gets 2. FieldData and SetFieldData index the buffer with
    // it.
    field->Bind(static_cast<int>(it - defs.begin()), *it);
  }
}

void TDataSet::UnbindFields() {
  // Position -1 makes FieldData answer with the empty value. Persistent fields stay registered and
  // are bound again at the next open.
  for (TField *field : FFields) field->Bind(-1, TFieldDef());
  std::vector<TField *> own;
  own.swap(FOwnFields);
  for (TField *field : own) delete field;
}

// Reads the cursor's record into the buffer. On a read failure the dataset keeps
// its record (buffer and identity); the next operation brings the cursor back.
void TDataSet::ReadCurrent() {
  if (FCursor->Index() >= 0) {
    TRecordValues values = FCursor->ReadRecord();
    FCurrent = FCursor->Bookmark();
    FBuffer = std::move(values);
    FHasCurrent = true;
  } else {
    // The buffer keeps its full width, with each value empty. FCurrent still holds the old
    // bookmark, so it means something only while FHasCurrent is true.
    FBuffer.assign(FCursor->FieldDefs().size(), TFieldValue());
    FHasCurrent = false;
  }
}

void TDataSet::UpdateCursorPos() {
  CheckActive();
  if (FHasCurrent) FCursor->MoveToBookmark(FCurrent);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) {
    // Must come before the test of FModified: text still pending in a control sets that flag only
    // when it is written into its field. Tested earlier, a record with nothing but such text would
    // be cancelled and the text lost.
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  if (FCursor->RecordCount() > 0) FCursor->MoveTo(0);
  ReadCurrent();
  FBof = true;
  FEof = !FHasCurrent;
  DataEvent(deDataSetChange);
  Fire(AfterScroll, this);
}

void TDataSet::Last() {
  CheckBrowseMode();
  if (FCursor->RecordCount() > 0) FCursor->MoveTo(FCursor->RecordCount() - 1);
  ReadCurrent();
  FEof = true;
  FBof = !FHasCurrent;
  DataEvent(deDataSetChange);
  Fire(AfterScroll, this);
}

int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  // Even a move by 0 has ended an edit in progress by now, through CheckBrowseMode.
  if (Distance == 0) return 0;
  std::int64_t count = FCursor->RecordCount();
  if (count == 0 || !FHasCurrent) {
    FBof = FEof = true;
    return 0;
  }
  UpdateCursorPos();
  std::int64_t from = FCursor->Index();
  // With 10 records and the cursor at index 7, a Distance of 5 is cut to index 9, so moved is 2
  // and Eof becomes true. A Distance of 2 reaches the same record but leaves Eof false, since
  // nothing was cut off.
  std::int64_t to = std::clamp<std::int64_t>(from + Distance, 0, count - 1);
  int moved = static_cast<int>(to - from);
  FBof = Distance < 0 && moved != Distance;
  FEof = Distance > 0 && moved != Distance;
  // When the record is already at the end asked for, only Bof or Eof changes, and neither
  // deDataSetChange nor AfterScroll follows.
  if (moved != 0) {
    FCursor->MoveTo(to);
    ReadCurrent();
    DataEvent(deDataSetChange);
    Fire(AfterScroll, this);
  }
  return moved;
}

int TDataSet::RecordCount() {
  CheckActive();
  return static_cast<int>(FCursor->RecordCount());
}

bool TDataSet::IsEmpty() {
  return RecordCount() == 0;
}

int TDataSet::RecNo() {
  CheckActive();
  if (FState == dsInsert || !FHasCurrent) return 0;
  UpdateCursorPos();
  return static_cast<int>(FCursor->Index() + 1);
}

void TDataSet::StartInsert() {
  CheckActive();
  CheckCanModify();
  CheckBrowseMode();
  // Taken after CheckBrowseMode, so it holds the record as last posted or restored. FHasCurrent
  // and FCurrent are left alone, which lets Cancel go back to that record.
  FOldBuffer = FBuffer;
  FBuffer.assign(FCursor->FieldDefs().size(), TFieldValue());
  FModified = false;
  SetState(dsInsert);
  DataEvent(deDataSetChange);
  Fire(AfterInsert, this);
}

void TDataSet::Insert() {
  StartInsert();
}
void TDataSet::Append() {
  StartInsert();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckActive();
  CheckCanModify();
  if (!FHasCurrent) {
    StartInsert();
    return;
  }
  UpdateCursorPos();
  ReadCurrent(); // edit what is stored now, not what was read earlier
  FOldBuffer = FBuffer;
  FModified = false;
  SetState(dsEdit);
  // The same record stays current and only its values may be fresher, hence deRecordChange and not
  // deDataSetChange.
  DataEvent(deRecordChange);
  Fire(AfterEdit, this);
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(SNotEditing);
  DataEvent(deUpdateRecord);
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  for (TField *field : FFields) {
    if (field->Required() && field->IsNull()) {
      field->FocusControl();
      throw EDatabaseError(String(SFieldRequired).arg(field->FieldName()));
    }
  }
  // Runs before the buffer is compared or stored, so values that a handler sets through the fields
  // are written too.
  Fire(BeforePost, this);
  if (FState == dsInsert) {
    FCursor->AppendRecord(FBuffer);
  } else {
    // Only what differs from the record as read is written: the window sets
    // fields it shows even when the user left them alone, and a stored value
    // the field reads in another form (text in a number column, written by
    // another program) must survive a post that did not touch it.
    TFieldMask changed(FBuffer.size(), false);
    // Old values ("A", 5) and new values ("A", 7) give the mask (false, true), so only the second
    // column is written. A slot with no old value counts as changed.
    for (std::size_t i = 0; i < FBuffer.size(); ++i)
      changed[i] = i >= FOldBuffer.size() || FBuffer[i] != FOldBuffer[i];
    UpdateCursorPos();
    FCursor->ModifyRecord(FBuffer, changed);
  }
  // The record is stored and current: from here on the dataset browses, even if
  // re-reading it fails, so that a retry cannot store it twice.
  FCurrent = FCursor->Bookmark();
  // Needed after the first insert into an empty dataset: UpdateCursorPos below does nothing while
  // this flag is false.
  FHasCurrent = true;
  FModified = false;
  FOldBuffer.clear();
  FBof = FEof = false;
  SetState(dsBrowse);
  UpdateCursorPos(); // the state change's listeners may have moved the cursor
  ReadCurrent();     // show what was stored
  DataEvent(deDataSetChange);
  Fire(AfterPost, this);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  // After an edit this is the record as read when editing began; after an insert it is the record
  // shown before, or empty values if there was none.
  FBuffer = FOldBuffer;
  FOldBuffer.clear();
  FModified = false;
  UpdateCursorPos();
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterCancel, this);
}

void TDataSet::Delete() {
  CheckActive();
  // An insert has nothing stored to delete. Without this branch the record that was current before
  // the insert would be deleted, as FCurrent still points to it.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (!FHasCurrent) throw EDatabaseError(SDataSetEmpty);
  UpdateCursorPos();
  FCursor->DeleteRecord();
  FModified = false;
  FOldBuffer.clear();
  // The cursor decides which record follows the deleted one; a negative index means that none is
  // left, and only then do both Bof and Eof become true.
  ReadCurrent();
  FEof = !FHasCurrent;
  FBof = !FHasCurrent;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterDelete, this);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  FCursor->Refresh();
  ReadCurrent();
  // Otherwise Bof and Eof keep the values of the last move.
  if (!FHasCurrent) FBof = FEof = true;
  DataEvent(deDataSetChange);
  Fire(AfterRefresh, this);
}

TField *TDataSet::FindField(const String &FieldName) const {
  for (TField *field : FFields)
    if (field->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0) return field;
  return nullptr;
}

TField *TDataSet::Fields(int Index) const {
  if (Index < 0 || Index >= FieldCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FFields[static_cast<std::size_t>(Index)];
}

TField *TDataSet::FieldByName(const String &FieldName) const {
  TField *field = FindField(FieldName);
  if (!field) throw EDatabaseError(String(SFieldNotFound).arg(FieldName));
  return field;
}

void TDataSet::DataEvent(TDataEvent Event, TField *Field) {
  if (IsDestroying()) return;
  // A listener may unlink or destroy sources during the event, so the loop runs over a copy and
  // looks each source up in the live list before calling it. A source added meanwhile does not get
  // this event.
  for (TDataSource *source : std::vector<TDataSource *>(FDataSources)) {
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(Event, Field);
  }
}

void TDataSet::RegisterField(TField *Field) {
  // Registering twice has no effect. The order of registration is the order in which Post checks
  // required fields, so it decides which empty field gets the focus.
  if (std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) FFields.push_back(Field);
}

void TDataSet::UnregisterField(TField *Field) {
  FFields.erase(std::remove(FFields.begin(), FFields.end(), Field), FFields.end());
  // A field deleted by other code must leave this list as well, or closing the dataset would
  // delete it a second time.
  FOwnFields.erase(std::remove(FOwnFields.begin(), FOwnFields.end(), Field), FOwnFields.end());
}

void TDataSet::RegisterDataSource(TDataSource *Source) {
  if (std::find(FDataSources.begin(), FDataSources.end(), Source) == FDataSources.end())
    FDataSources.push_back(Source);
}

void TDataSet::UnregisterDataSource(TDataSource *Source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source),
                     FDataSources.end());
}

const TFieldValue &TDataSet::FieldData(int FieldNo) const {
  if (FieldNo < 0 || static_cast<std::size_t>(FieldNo) >= FBuffer.size()) return kEmpty;
  return FBuffer[static_cast<std::size_t>(FieldNo)];
}

void TDataSet::SetFieldData(TField *Field, TFieldValue Value) {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(SNotEditing);
  std::size_t index = static_cast<std::size_t>(Field->FieldNo());
  // The sign is tested on the original number, since -1 turns into a huge index when cast to an
  // unsigned type.
  if (Field->FieldNo() < 0 || index >= FBuffer.size())
    throw EDatabaseError(String(SFieldNotFound).arg(Field->FieldName()));
  FBuffer[index] = std::move(Value);
  // Set even when the new value equals the old one. Leaving an edited record then posts it, though
  // the comparison in Post marks no column as changed.
  FModified = true;
  DataEvent(deFieldChange, Field);
}

// TTable

TTable::TTable(TComponent *AOwner) : TDataSet(AOwner) {}

void TTable::CheckInactive() const {
  if (Active()) throw EDatabaseError(SDataSetOpen);
}

void TTable::SetDatabaseName(const String &Value) {
  // An equal value returns before the check, so assigning the same name to an open table does not
  // throw. The other property setters below follow the same order.
  if (Value == FDatabaseName) return;
  CheckInactive();
  FDatabaseName = Value;
}

void TTable::SetTableName(const String &Value) {
  if (Value == FTableName) return;
  CheckInactive();
  FTableName = Value;
}

void TTable::SetExclusive(bool Value) {
  if (Value == FExclusive) return;
  CheckInactive();
  FExclusive = Value;
}

void TTable::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  CheckInactive();
  FReadOnly = Value;
}

bool TTable::CanModify() const {
  return Active() && !FReadOnly;
}

void TTable::SetEngine(TDbEngine *Engine) {
  // There is no shortcut for an equal value here: on an open table this throws even for the engine
  // already set.
  CheckInactive();
  FEngine = Engine;
}

String TDataSet::SourceName() const {
  return Name();
}

String TTable::SourceName() const {
  const std::string location = FDatabaseName.toStdString();
  // This text ends up in error messages, so a server location goes through MaskedLocation and is
  // not quoted as it stands.
  if (lp::IsServerLocation(location))
    return String::fromStdString(lp::MaskedLocation(location)) + QStringLiteral(" table ") +
           FTableName;
  return QFile::decodeName(DbJoinPath(QFile::encodeName(FDatabaseName).toStdString(),
                                      QFile::encodeName(FTableName).toStdString())
                               .c_str());
}

std::unique_ptr<TDbCursor> TTable::OpenCursor() {
  if (FTableName.isEmpty()) throw EDatabaseError(SNoTableName);
  // An engine given by SetEngine wins whatever the location looks like. With none set, the form of
  // DatabaseName decides at each open, so a later change of name can also change the engine.
  TDbEngine &engine = FEngine                                             ? *FEngine
                      : lp::IsServerLocation(FDatabaseName.toStdString()) ? lp::PgEngine()
                                                                          : SqliteEngine();
  return engine.OpenTable(QFile::encodeName(FDatabaseName).toStdString(),
                          QFile::encodeName(FTableName).toStdString(), FExclusive, FReadOnly);
}

} // namespace lp
