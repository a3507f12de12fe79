/*
 * Fans dataset events out to the controls' links and keeps the registrations between links,
 * sources and datasets consistent. An event enters at TDataSource::DataEvent, which calls one
 * notification method on the registered links and then raises the source's own event;
 * TFieldDataLink turns those calls into handlers for a single field. Requests travel the other
 * way, from link through source to dataset. Both ends hold raw pointers, so attaching, detaching
 * and destruction must update both sides.
 */
#include "DataSource.h"

#include "Fields.h"

#include <algorithm>

namespace lp {

// TDataLink

TDataLink::~TDataLink() {
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

// The pointer and the source's list change before the three notifications, so handlers already see
// the new dataset. Passing null runs them too, which lets a control drop what it showed.
void TDataLink::SetDataSource(TDataSource *Value) {
  if (Value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  if (Value) Value->AddDataLink(this);
  ActiveChanged();
  EditingChanged();
  DataSetChanged();
}

TDataSet *TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  TDataSet *dataSet = DataSet();
  return dataSet && dataSet->Active();
}

bool TDataLink::Editing() const {
  TDataSet *dataSet = DataSet();
  return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

bool TDataLink::Edit() {
  // Active() is tested before FDataSource is dereferenced, because it is true only when a source
  // and an open dataset exist.
  if (!Editing() && Active() && FDataSource->AutoEdit()) DataSet()->Edit();
  return Editing();
}

// TFieldDataLink

void TFieldDataLink::SetFieldName(const String &Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  RecordChanged(nullptr);
}

TField *TFieldDataLink::Field() const {
  TDataSet *dataSet = DataSet();
  return dataSet && !FFieldName.isEmpty() ? dataSet->FindField(FFieldName) : nullptr;
}

bool TFieldDataLink::CanModify() const {
  TField *field = Field();
  return Active() && field && field->CanModify();
}

void TFieldDataLink::Reset() {
  FModified = false;
  Fire(OnDataChange, this);
}

void TFieldDataLink::UpdateRecord() {
  if (!FModified) return;
  Fire(OnUpdateData, this);
  // Cleared only after the handler returns: if it throws, the change stays pending and a later
  // call tries again.
  FModified = false;
}

void TFieldDataLink::ActiveChanged() {
  FModified = false;
  Fire(OnActiveChange, this);
}

void TFieldDataLink::EditingChanged() {
  // Compared with the last reported state, so a move from edit to insert, where Editing() stays
  // true, raises nothing.
  bool editing = Editing();
  if (editing == FEditing) return;
  FEditing = editing;
  Fire(OnEditingChange, this);
}

void TFieldDataLink::RecordChanged(TField *Field) {
  // Null means the whole record and passes; another field's change leaves this control's pending
  // text alone.
  if (Field && Field != this->Field()) return;
  FModified = false;
  Fire(OnDataChange, this);
}

void TFieldDataLink::UpdateData() {
  UpdateRecord();
}

void TFieldDataLink::FocusControl(TField *Field) {
  if (Field && Field == this->Field()) Fire(OnFocusControl, this);
}

// TDataSource

TDataSource::TDataSource(TComponent *AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Destroying();
  if (FDataSet) FDataSet->UnregisterDataSource(this);
  FDataSet = nullptr;
  // ForgetDataSource leaves FLinks untouched, whereas SetDataSource(nullptr) would erase from the
  // list during this loop.
  for (TDataLink *link : FLinks) link->ForgetDataSource();
  FLinks.clear();
}

TDataSetState TDataSource::State() const {
  return FDataSet ? FDataSet->State() : dsInactive;
}

void TDataSource::SetDataSet(TDataSet *Value) {
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->UnregisterDataSource(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->RegisterDataSource(this);
  if (IsDestroying()) return;
  DataEvent(deActiveChange, nullptr);
  DataEvent(deUpdateState, nullptr);
  DataEvent(deDataSetChange, nullptr);
}

void TDataSource::AddDataLink(TDataLink *Link) {
  if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) FLinks.push_back(Link);
}

void TDataSource::RemoveDataLink(TDataLink *Link) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), Link), FLinks.end());
}

void TDataSource::DataEvent(TDataEvent Event, TField *Field) {
  // A link may leave (its control destroyed) while another one is told.
  for (TDataLink *link : std::vector<TDataLink *>(FLinks)) {
    // The loop walks a copy, so its pointer may be stale. If link A's handler destroys B, B is
    // gone from FLinks and is skipped before being dereferenced.
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) continue;
    switch (Event) {
    case deFieldChange:
      link->RecordChanged(Field);
      break;
    case deRecordChange:
      link->RecordChanged(nullptr);
      break;
    case deDataSetChange:
      link->DataSetChanged();
      break;
    case deUpdateState:
      link->EditingChanged();
      break;
    case deActiveChange:
      link->ActiveChanged();
      break;
    case deUpdateRecord:
      link->UpdateData();
      break;
    case deFocusControl:
      link->FocusControl(Field);
      break;
    }
  }
  switch (Event) {
  case deFieldChange:
  case deRecordChange:
  case deDataSetChange:
    Fire(OnDataChange, this, Field);
    break;
  case deUpdateState:
    Fire(OnStateChange, this);
    break;
  default:
    break;
  }
}

} // namespace lp
