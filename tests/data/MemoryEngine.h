// An in-memory engine for dataset tests: any field list, any numbering kind,
// chosen physical record numbers, and a count of every cursor call so a test can
// prove that an operation never reached the engine.
#pragma once

#include "DbEngine.h"
#include "DbError.h"

#include <algorithm>

using namespace lp;

// The table a test sets up and inspects. Engine and cursors hold it by reference, so a write
// through a cursor shows here at once, and the table must outlive them all.
struct TMemoryTable {
  std::vector<TFieldDef> Defs;
  std::vector<TRecordValues> Rows;
  std::vector<std::int32_t> PhysicalNumbers; // one per row; default: 1, 2, 3, ...
  int NumberingKind = nkSequence;
  int Calls = 0; // cursor calls of every kind, opening included
};

class TMemoryCursor : public TDbCursor {
public:
  TMemoryCursor(TMemoryTable &table, bool readOnly) : T(table), FReadOnly(readOnly) {
    // Numbers are filled in only when the test gave none. A list it did give needs one entry per
    // row, since rows and numbers are looked up by the same index.
    if (T.PhysicalNumbers.empty())
      for (std::size_t i = 0; i < T.Rows.size(); ++i)
        T.PhysicalNumbers.push_back(static_cast<std::int32_t>(i + 1));
    FIndex = T.Rows.empty() ? -1 : 0;
  }
  const std::vector<TFieldDef> &FieldDefs() const override { return T.Defs; }
  TCursorProps GetCursorProps() override { return ++T.Calls, TCursorProps{T.NumberingKind}; }
  std::int64_t RecordCount() override {
    return ++T.Calls, static_cast<std::int64_t>(T.Rows.size());
  }
  bool MoveTo(std::int64_t index) override {
    ++T.Calls;
    if (index < 0 || index >= static_cast<std::int64_t>(T.Rows.size())) return false;
    FIndex = index;
    return true;
  }
  std::int64_t Index() const override { return FIndex; }
  // Throws std::out_of_range when there is no current row, because index -1 becomes a huge
  // std::size_t. Like FieldDefs and Index, it leaves Calls alone.
  TBookmark Bookmark() const override {
    return T.PhysicalNumbers.at(static_cast<std::size_t>(FIndex));
  }
  bool MoveToBookmark(TBookmark bookmark) override {
    ++T.Calls;
    auto it = std::find(T.PhysicalNumbers.begin(), T.PhysicalNumbers.end(), bookmark);
    if (it == T.PhysicalNumbers.end()) return false;
    FIndex = it - T.PhysicalNumbers.begin();
    return true;
  }
  TRecordProps GetRecordProps() override {
    ++T.Calls;
    if (FIndex < 0) throw EDBEngineError("memory table: no current record");
    return TRecordProps{static_cast<std::int32_t>(FIndex + 1), T.PhysicalNumbers[Row()]};
  }
  TRecordValues ReadRecord() override {
    ++T.Calls;
    if (FIndex < 0) throw EDBEngineError("memory table: no current record");
    return T.Rows[Row()];
  }
  void AppendRecord(const TRecordValues &values) override {
    Writable();
    T.Rows.push_back(values);
    // The new number follows the last row's, not the largest one: after 7, 3 comes 4.
    T.PhysicalNumbers.push_back(T.PhysicalNumbers.empty() ? 1 : T.PhysicalNumbers.back() + 1);
    FIndex = static_cast<std::int64_t>(T.Rows.size()) - 1;
  }
  void ModifyRecord(const TRecordValues &values, const TFieldMask &changed) override {
    Writable();
    // Fields without a flag keep their stored value. `changed` needs a flag for every entry of
    // `values`, or at() throws.
    for (std::size_t i = 0; i < values.size(); ++i)
      if (changed.at(i)) T.Rows[Row()].at(i) = values[i];
  }
  void DeleteRecord() override {
    Writable();
    T.Rows.erase(T.Rows.begin() + FIndex);
    T.PhysicalNumbers.erase(T.PhysicalNumbers.begin() + FIndex);
    // The index stays, so the following row becomes current; past the end it falls back to the new
    // last row. Of three rows, deleting index 2 gives min(2, 1) = 1; deleting the only row gives
    // -1.
    FIndex = std::min<std::int64_t>(FIndex, static_cast<std::int64_t>(T.Rows.size()) - 1);
  }
  void Refresh() override { ++T.Calls; }

private:
  std::size_t Row() const { return static_cast<std::size_t>(FIndex); }
  // Counts before it refuses, so a write rejected by a read-only cursor still shows in Calls.
  void Writable() {
    ++T.Calls;
    if (FReadOnly) throw EDBEngineError("memory table: read-only");
  }
  TMemoryTable &T;
  bool FReadOnly;
  std::int64_t FIndex = -1;
};

class TMemoryEngine : public TDbEngine {
public:
  explicit TMemoryEngine(TMemoryTable &table) : T(table) {}
  std::unique_ptr<TDbCursor> OpenTable(const std::string &, const std::string &, bool,
                                       bool readOnly) override {
    ++T.Calls;
    return std::make_unique<TMemoryCursor>(T, readOnly);
  }

private:
  TMemoryTable &T;
};
