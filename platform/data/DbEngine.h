// The database engine interface that the dataset layer talks to.
//
// A dataset never touches storage itself: it asks an engine to open a table and
// then drives the returned cursor. The SQLite engine (SqliteEngine.h) is the one
// the programs use; tests plug in engines of their own to get the record
// numbering kinds that SQLite does not have.
#pragma once

#include "HeaderBegin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "DbError.h"

namespace lp {

// The kinds of field a table holds. The dataset creates the matching field class
// (TSmallintField, TStringField, ...) for each.
enum TFieldType { ftUnknown, ftSmallint, ftString, ftCurrency, ftMemo, ftGraphic };

// One column of a table as the engine describes it. Size is the maximum length in
// characters for ftString (0 for the other types); Required means the engine
// refuses a record whose value is empty.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
};

// The value of one field: empty (null), an integer, a floating-point number, or
// text/bytes (strings, memos and pictures; bytes are carried unchanged).
using TFieldValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// One record's values in the order of the cursor's FieldDefs().
using TRecordValues = std::vector<TFieldValue>;

// One flag per field in the order of the cursor's FieldDefs(): which fields a
// write touches.
using TFieldMask = std::vector<bool>;

// The identity of a record inside one open cursor; stable while the cursor is open
// and the record exists. Only the engine that handed it out can interpret it.
using TBookmark = std::int64_t;

// How the table numbers its records, the one cursor property the programs read.
enum : int {
  nkSequence = 1, // records carry a sequence number: the position in table order, from 1
  nkPhysical = 0  // records carry a physical record number, possibly with gaps
  // any negative value: the table keeps neither
};

struct TCursorProps {
  int NumberingKind = -1;
};

// The numbers of the current record; which one is meaningful depends on the
// cursor's NumberingKind.
struct TRecordProps {
  std::int32_t SeqNum = 0;
  std::int32_t PhyRecNum = 0;
};

// An open table and its position. Owned by the dataset that opened it; closing is
// destruction (which releases every lock the open took). Positions are indexes in
// the table's order counted from 0. Every failing operation throws EDBEngineError
// with the engine's message and leaves the cursor and the table as they were.
class TDbCursor {
public:
  virtual ~TDbCursor() = default;

  // The table's fields, fixed for the cursor's lifetime.
  virtual const std::vector<TFieldDef> &FieldDefs() const = 0;
  virtual TCursorProps GetCursorProps() = 0;
  // The number of records as of the open or the last Refresh/post/delete.
  virtual std::int64_t RecordCount() = 0;

  // Puts the cursor on the record at `index`. Returns false, and leaves the
  // cursor where it was, when no record has that index.
  virtual bool MoveTo(std::int64_t index) = 0;
  // The index of the current record, or -1 when the cursor stands on none.
  virtual std::int64_t Index() const = 0;
  // The current record's identity; precondition: Index() >= 0.
  virtual TBookmark Bookmark() const = 0;
  // Puts the cursor on the record with this identity (the dataset's "bring the
  // cursor to my current record"). Returns false when it no longer exists.
  virtual bool MoveToBookmark(TBookmark bookmark) = 0;

  // The current record's numbers, without reading its data or locking it.
  // Throws when the cursor stands on no record.
  virtual TRecordProps GetRecordProps() = 0;
  // The current record's values in FieldDefs() order. Throws when there is none.
  virtual TRecordValues ReadRecord() = 0;

  // Each write is one transaction: it lands whole or not at all, and a write
  // that throws has not landed. AppendRecord adds the record (every field) at the
  // end of the table's order and leaves the cursor on it; ModifyRecord writes the
  // fields marked in `changed` into the current record and leaves every other
  // stored value exactly as it is, even one the field's type cannot hold (it
  // writes nothing when none is marked); DeleteRecord removes the current record
  // and leaves the cursor on the record that followed it (or the new last one, or
  // none when the table became empty). A read-only cursor throws.
  virtual void AppendRecord(const TRecordValues &values) = 0;
  virtual void ModifyRecord(const TRecordValues &values, const TFieldMask &changed) = 0;
  virtual void DeleteRecord() = 0;

  // Re-reads the table's order and count; the cursor stays on the same record if
  // it still exists, else on the one now at its index (or the last, or none).
  virtual void Refresh() = 0;

  // Reads the fields numbered in `fields` (indexes into FieldDefs()) of every
  // record in table order, from the record at index 0 on, and calls `visit`
  // with each record's index (the one MoveTo takes) and those values (in the
  // order of `fields`); `visit` returns false to stop early. For searches that
  // look at a few fields of every record: an engine may read just those in
  // one pass. Indexes ascend; on a table others change, a record they deleted
  // since the cursor's last Refresh is passed over (its index skipped) and
  // one they added is left out. The cursor stays where it was. Throws as the
  // reads do, or what `visit` throws. The default picks the fields out of
  // ReadAll.
  using TFieldsVisitor = std::function<bool(std::int64_t index, const TRecordValues &values)>;
  virtual void ScanFields(const std::vector<int> &fields, const TFieldsVisitor &visit) {
    struct TStop {};
    const std::int64_t here = Index();
    const TBookmark mark = here >= 0 ? Bookmark() : 0;
    TRecordValues picked(fields.size());
    std::int64_t index = 0;
    try {
      ReadAll([&](const TRecordValues &all) {
        for (std::size_t k = 0; k < fields.size(); ++k)
          picked[k] = all.at(static_cast<std::size_t>(fields[k]));
        if (!visit(index++, picked)) throw TStop{};
      });
    } catch (const TStop &) {
      // Stopped by the visitor: ReadAll did not get to put the cursor back.
      if (here >= 0) MoveToBookmark(mark);
    }
  }

  // Calls `visit` with every record's values in the table's order (a copy or
  // export of the whole table); the cursor stays where it was. An engine may
  // read in bulk and from one consistent state of the table. Throws as the
  // reads do, or what `visit` throws; records visited before stay visited.
  virtual void ReadAll(const std::function<void(const TRecordValues &)> &visit) {
    const std::int64_t at = Index();
    for (std::int64_t i = 0; MoveTo(i); ++i) visit(ReadRecord());
    if (at >= 0) MoveTo(at);
  }
};

// Opens tables. One engine object may serve any number of datasets.
class TDbEngine {
public:
  virtual ~TDbEngine() = default;

  // Opens the table file `tableName` in `directory` (a trailing '/' is allowed).
  // Exclusive: no other open of the same table, in this or another process, may
  // succeed until the cursor is destroyed. ReadOnly: the file is never written.
  // Throws EDBEngineError with a message naming the table when it cannot.
  virtual std::unique_ptr<TDbCursor> OpenTable(const std::string &directory,
                                               const std::string &tableName, bool exclusive,
                                               bool readOnly) = 0;
};

} // namespace lp

#include "HeaderEnd.h"
