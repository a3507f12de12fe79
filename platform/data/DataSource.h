// Data sources and data links: how data-aware controls follow a dataset.
//
// A control holds a TFieldDataLink (or derives its own TDataLink) pointing at a
// TDataSource, which points at a TDataSet. The dataset reports every change to
// its sources (TDataSet::DataEvent); each source fans it out to its links and
// raises its own events. Links never own sources, sources never own datasets:
// each side unregisters itself when destroyed, so either may die first.
#pragma once

#include "HeaderBegin.h"

#include "DataSet.h"

#include <vector>

namespace lp {

class TDataSource;
class TField;

using TDataChangeEvent = std::function<void(TObject *Sender, TField *Field)>;

// The connection of one control to a data source. Override the notification
// methods to react; each is called on the user-interface thread from inside the
// dataset operation that caused it, so an override must not start another
// dataset operation except where noted.
class TDataLink : public TObject {
public:
  TDataLink() = default;
  // Leaves the data source.
  ~TDataLink() override;

  TDataSource *DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource *Value);
  // The source's dataset, or null.
  TDataSet *DataSet() const;
  // Linked to an open dataset.
  bool Active() const;
  // The dataset is in edit or insert mode.
  bool Editing() const;
  // Starts editing when the source allows it (AutoEdit) and the dataset is not
  // editing already; returns Editing(). Errors of TDataSet::Edit propagate.
  bool Edit();

  // Notifications (see TDataEvent). ActiveChanged: opened or closed.
  // EditingChanged: Editing() changed. DataSetChanged: another record is current
  // or it was re-read (default: RecordChanged(nullptr)). RecordChanged: a field
  // (Field) or the whole record (null) changed. UpdateData: write the control's
  // pending text into its field now (may throw; that stops the post).
  // FocusControl: take the focus if Field is shown by this control.
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void RecordChanged([[maybe_unused]] TField *Field) {}
  virtual void UpdateData() {}
  virtual void FocusControl([[maybe_unused]] TField *Field) {}

private:
  // A source being destroyed tells its links through this, the one way it
  // changes a link: the link then points at no source, and no notification
  // runs (the controls are told by the dataset's own events, if any).
  friend class TDataSource;
  void ForgetDataSource() { FDataSource = nullptr; }

  TDataSource *FDataSource = nullptr;
};

// The link of a control that shows one field, with the notifications as
// assignable handlers (Sender: the link). Field() is looked up by name on each
// call; do not keep the pointer: fields created by the dataset die when it closes.
class TFieldDataLink : public TDataLink {
public:
  const String &FieldName() const { return FFieldName; }
  void SetFieldName(const String &Value);
  // The bound field, or null (no source, closed dataset, no such field).
  TField *Field() const;
  // Whether the control may change the field: active, field writable.
  bool CanModify() const;
  // Marks the control's text as changed; UpdateData then runs OnUpdateData.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Forgets a pending change and asks the control to show the field again
  // (Escape in a box).
  void Reset();
  // Writes the pending change, if any, now (a box being left): runs OnUpdateData
  // and clears the mark. Errors propagate and keep the mark.
  void UpdateRecord();

  TNotifyEvent OnDataChange;    // show the field's value (record or field changed)
  TNotifyEvent OnEditingChange; // editing started or ended
  TNotifyEvent OnActiveChange;  // dataset opened or closed
  TNotifyEvent OnUpdateData;    // write the control's text into Field()
  TNotifyEvent OnFocusControl;  // take the focus: Field() is the one asked for

  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField *Field) override;
  void UpdateData() override;
  void FocusControl(TField *Field) override;

private:
  String FFieldName;
  bool FModified = false;
  bool FEditing = false;
};

// Connects data-aware controls to a dataset.
class TDataSource : public TComponent {
public:
  explicit TDataSource(TComponent *AOwner);
  // Detaches from the dataset and from every link.
  ~TDataSource() override;

  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *Value);
  // When true (the default), a control's edit starts editing the record.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // The dataset's state, dsInactive without one.
  TDataSetState State() const;

  // Raised after the links were told: a field (Field) or the record (null)
  // changed; the state changed.
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;

  // Internal: registration of links (by TDataLink::SetDataSource and the
  // link's destructor, which keep the link's own pointer) and the dataset's
  // notifications.
  void AddDataLink(TDataLink *Link);
  void RemoveDataLink(TDataLink *Link);
  void DataEvent(TDataEvent Event, TField *Field);

private:
  TDataSet *FDataSet = nullptr;
  bool FAutoEdit = true;
  std::vector<TDataLink *> FLinks;
};

} // namespace lp

#include "HeaderEnd.h"
