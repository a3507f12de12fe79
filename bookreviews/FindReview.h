// Finding reviews by text and by ISBN in an open review table.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lp {
class TTable;
}

// The searchable text of every review of one open table, kept in memory:
// Title, Author, ISBN and Publisher folded (FoldForSearch) into one buffer in
// table order, and each review's ISBN key (IsbnKey). Built from the table on
// first use, in one pass over those four fields; after that a find is a
// substring search through the buffer, without reading the table.
//
// The owner calls Posted after each post (the current record is re-read into
// the index) and Reset after anything else that may change the table's order
// (refresh, delete, reopen) or its records: a table file is open exclusively,
// so only this program changes it, while on a shared server the owner learns
// of other users' changes from the cursor's notifications. Positions are
// record indexes in the cursor's order from 0; a record the cursor still
// counts but another user deleted holds no text.
//
// Ownership: the table is not owned and must outlive the index or be Reset
// before it goes.
class TReviewIndex {
public:
  // Called while the index is built, with the records read and the count;
  // returns false to stop (the index stays unbuilt and Find throws EAbort).
  using TProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

  explicit TReviewIndex(lp::TTable *Table);

  // Forgets everything; the next use builds again.
  void Reset();
  // The table's current record was just stored (edited or appended at the
  // end): its texts replace what the index held for it. Does nothing while
  // the index is unbuilt.
  void Posted();
  // Builds the index now unless it is built. Progress (may be empty) is called
  // every few thousand records. Throws the engine's error when a read fails.
  void Build(const TProgress &Progress = {});
  bool Built() const { return FBuilt; }

  // The index of the nearest record after From (Forward) or before it whose
  // Title, Author, ISBN or Publisher contains Text (case and accents ignored),
  // wrapping past the end or the start; From itself is tried last. -1 when no
  // record matches or Text folds to nothing. Builds the index first if needed.
  std::int64_t Find(const QString &Text, std::int64_t From, bool Forward,
                    const TProgress &Progress = {});

  // The indexes of the records other than Except whose ISBN is the same book
  // as Isbn (IsbnKey), in table order. Builds the index first if needed.
  std::vector<std::int64_t> SameIsbn(const QString &Isbn, std::int64_t Except,
                                     const TProgress &Progress = {});

  // The text of the field FieldName of the record at Index, read from the
  // table (the dataset's own record and state are left as they are); empty
  // when the field is empty or holds no text. Throws the engine's error.
  QString Text(std::int64_t Index, const char *FieldName);

private:
  static std::string Folded(const std::vector<QString> &Texts);

  lp::TTable *FTable;
  bool FBuilt = false;
  // The records read at build time, in order: their folded texts one after
  // another, each followed by a line feed; FStart[i] is where record i begins.
  std::string FBuffer;
  std::vector<std::size_t> FStart;
  std::vector<QByteArray> FIsbn; // every record's ISBN key, by index
  // Records stored since the build: their texts here, and their part of
  // FBuffer (if any) blanked out.
  std::map<std::int64_t, std::string> FChanged;
};
