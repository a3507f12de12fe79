/*
 * Finds reviews by text or ISBN from an index held in memory, so that a search need not read the
 * table again. The first Find or SameIsbn call scans the table once into one long buffer of folded
 * text, with FStart marking where each record begins and FIsbn holding the ISBN keys. Posted then
 * patches single records, whose new texts live in FChanged beside the buffer, and Find weighs hits
 * from both. Reset drops everything, and the next search builds afresh. Positions are 0-based
 * record indexes throughout.
 */
#include "FindReview.h"

#include "DataSet.h"
#include "Fields.h"
#include "Isbn.h"
#include "SearchText.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace lp;

namespace {

// The fields a find looks at, in the order their texts go into the buffer;
// the ISBN comes third, and its key is kept besides.
constexpr const char *kSearchFields[] = {"Title", "Author", "ISBN", "Publisher"};
constexpr std::size_t kIsbnField = 2;
constexpr std::int64_t kProgressStep = 16384;

QString TextOf(const TFieldValue &Value) {
  if (const auto *text = std::get_if<std::string>(&Value)) return QString::fromStdString(*text);
  return {};
}

} // namespace

TReviewIndex::TReviewIndex(TTable *Table) : FTable(Table) {}

void TReviewIndex::Reset() {
  FBuilt = false;
  FBuffer = std::string();
  FStart.clear();
  FIsbn.clear();
  FChanged.clear();
}

std::string TReviewIndex::Folded(const std::vector<QString> &Texts) {
  std::string folded;
  for (const QString &text : Texts) {
    const QByteArray part = FoldForSearch(text);
    folded.append(part.constData(), static_cast<std::size_t>(part.size()));
    // A field's end: a needle never holds a line feed, so no match can run
    // from one field into the next.
    folded += '\n';
  }
  return folded;
}

void TReviewIndex::Build(const TProgress &Progress) {
  if (FBuilt) return;
  FTable->CheckActive();
  TDbCursor *cursor = FTable->Handle();
  const std::vector<TFieldDef> &defs = cursor->FieldDefs();
  std::vector<int> fields;
  for (const char *name : kSearchFields) {
    const auto it = std::find_if(defs.begin(), defs.end(), [name](const TFieldDef &def) {
      return QString::fromStdString(def.Name).compare(QLatin1String(name), Qt::CaseInsensitive) ==
             0;
    });
    if (it == defs.end()) throw Exception(QStringLiteral("The table has no field '%1'").arg(name));
    fields.push_back(static_cast<int>(it - defs.begin()));
  }

  Reset();
  const std::int64_t total = cursor->RecordCount();
  FStart.reserve(static_cast<std::size_t>(total) + 1);
  FIsbn.reserve(static_cast<std::size_t>(total));
  FBuffer.reserve(static_cast<std::size_t>(total) * 48);
  bool stopped = false;
  // A record the scan passes over (another user deleted it on a shared table)
  // keeps its place with no text, so that positions stay record indexes.
  const auto skipTo = [&](std::int64_t index) {
    // If the scan delivers records 0, 1 and then 3, FIsbn holds two keys when 3 arrives, so record
    // 2 gets an empty key and a start equal to that of record 3.
    while (static_cast<std::int64_t>(FIsbn.size()) < index) {
      FStart.push_back(FBuffer.size());
      FIsbn.emplace_back();
    }
  };
  cursor->ScanFields(fields, [&](std::int64_t index, const TRecordValues &values) {
    skipTo(index);
    FStart.push_back(FBuffer.size());
    for (const TFieldValue &value : values) {
      if (const auto *text = std::get_if<std::string>(&value))
        AppendFoldedForSearch(*text, FBuffer);
      // Added for a null value too, so every scanned record holds four line feeds and its fields
      // stay apart.
      FBuffer += '\n';
    }
    FIsbn.push_back(IsbnKey(TextOf(values[kIsbnField])));
    if (Progress && (index + 1) % kProgressStep == 0 && !Progress(index + 1, total)) {
      stopped = true;
      return false;
    }
    return true;
  });
  if (stopped) {
    // A half-filled index must not survive: records not yet scanned would look like records
    // without a match. Abort then ends the caller's search with an exception, not with a "not
    // found" result.
    Reset();
    Abort();
  }
  skipTo(cursor->RecordCount());
  // One start more than there are records, so that FStart[i + 1] is the end of record i for the
  // last record too.
  FStart.push_back(FBuffer.size());
  FBuilt = true;
}

void TReviewIndex::Posted() {
  if (!FBuilt || !FTable->Active()) return;
  const std::int64_t index = FTable->RecNo() - 1;
  if (index < 0) return;
  std::vector<QString> texts;
  for (const char *name : kSearchFields)
    texts.push_back(FTable->FieldByName(QLatin1String(name))->AsString());
  const std::int64_t built = static_cast<std::int64_t>(FStart.size()) - 1;
  if (index < built) {
    // Its old text goes; line feeds match nothing.
    const auto from = FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart[index]);
    const auto to = FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart[index + 1]);
    std::fill(from, to, '\n');
  }
  // The new text may be longer than the old, and putting it into the buffer would shift every
  // later start. Blanking keeps the length, and a second post of the same record simply replaces
  // this entry.
  FChanged[index] = Folded(texts);
  if (static_cast<std::int64_t>(FIsbn.size()) <= index)
    FIsbn.resize(static_cast<std::size_t>(index) + 1);
  FIsbn[static_cast<std::size_t>(index)] = IsbnKey(texts[kIsbnField]);
}

std::int64_t TReviewIndex::Find(const QString &Text, std::int64_t From, bool Forward,
                                const TProgress &Progress) {
  Build(Progress);
  const QByteArray folded = FoldForSearch(Text);
  const std::string needle(folded.constData(), static_cast<std::size_t>(folded.size()));
  const std::int64_t count = FTable->RecordCount();
  if (needle.empty() || count == 0) return -1;
  // A From outside the table starts at the edge: -1 makes record 0 the first candidate forwards,
  // and count makes the last record the first one backwards.
  if (From < 0 || From >= count) From = Forward ? -1 : count;

  const std::int64_t built = static_cast<std::int64_t>(FStart.size()) - 1;
  const auto slot = [&](std::int64_t i) {
    return FStart[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, built))];
  };
  // The record holding a buffer position is the last one that starts at or before it. With starts
  // 0, 20, 20, 45, position 20 gives record 2, not the empty record 1.
  const auto recordAt = [&](std::size_t pos) {
    return static_cast<std::int64_t>(std::upper_bound(FStart.begin(), FStart.end(), pos) -
                                     FStart.begin()) -
           1;
  };
  constexpr std::size_t none = std::string::npos;
  // glibc's memmem is the fastest forward search there is; backwards, a
  // Boyer-Moore-Horspool over reversed ranges.
  const auto firstMatch = [&](std::size_t from, std::size_t to) -> std::size_t {
    if (to <= from) return none;
    const void *hit = memmem(FBuffer.data() + from, to - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - FBuffer.data()) : none;
  };
  const std::string reversed(needle.rbegin(), needle.rend());
  const std::boyer_moore_horspool_searcher backwards(reversed.begin(), reversed.end());
  const auto lastMatch = [&](std::size_t from, std::size_t to) -> std::size_t {
    if (to <= from) return none;
    const auto first =
        std::make_reverse_iterator(FBuffer.begin() + static_cast<std::ptrdiff_t>(to));
    const auto last =
        std::make_reverse_iterator(FBuffer.begin() + static_cast<std::ptrdiff_t>(from));
    const auto hit = backwards(first, last).first;
    if (hit == last) return none;
    // This is the position of the match's last byte, not its first. For recordAt that makes no
    // difference, as a match never leaves its record.
    return static_cast<std::size_t>(hit.base() - FBuffer.begin()) - 1;
  };

  // How far a record lies from From in the direction of the search, the
  // record From itself coming last.
  const auto distance = [&](std::int64_t r) {
    // With 10 records and From 7, a forward search gives record 8 distance 0, record 0 distance 2
    // and record 7 itself distance 9. Adding count is needed because % keeps the sign of a
    // negative d.
    const std::int64_t d = Forward ? r - From - 1 : From - 1 - r;
    return ((d % count) + count) % count;
  };
  std::int64_t best = -1;
  const auto consider = [&](std::int64_t r) {
    if (r >= 0 && r < count && (best < 0 || distance(r) < distance(best))) best = r;
  };
  std::size_t pos;
  if (Forward) {
    // The search runs from the record after From to the end, then wraps from the start through
    // From. Cutting the buffer at a record's start loses no match, since none spans two records.
    pos = firstMatch(slot(From + 1), FBuffer.size());
    if (pos == none) pos = firstMatch(0, slot(From + 1));
  } else {
    pos = lastMatch(0, slot(From));
    if (pos == none) pos = lastMatch(slot(From), FBuffer.size());
  }
  if (pos != none) consider(recordAt(pos));
  // A posted record can lie nearer than the buffer's hit, so all of them are tried and the
  // smallest distance wins.
  for (const auto &[record, text] : FChanged)
    if (text.find(needle) != none) consider(record);
  return best;
}

std::vector<std::int64_t> TReviewIndex::SameIsbn(const QString &Isbn, std::int64_t Except,
                                                 const TProgress &Progress) {
  Build(Progress);
  std::vector<std::int64_t> same;
  const QByteArray key = IsbnKey(Isbn);
  // Records without an ISBN share the empty key and must not be reported as duplicates of each
  // other.
  if (key.isEmpty()) return same;
  const std::int64_t count =
      std::min<std::int64_t>(FTable->RecordCount(), static_cast<std::int64_t>(FIsbn.size()));
  for (std::int64_t i = 0; i < count; ++i)
    if (i != Except && FIsbn[static_cast<std::size_t>(i)] == key) same.push_back(i);
  return same;
}

QString TReviewIndex::Text(std::int64_t Index, const char *FieldName) {
  FTable->CheckActive();
  TDbCursor *cursor = FTable->Handle();
  const std::vector<TFieldDef> &defs = cursor->FieldDefs();
  const auto it = std::find_if(defs.begin(), defs.end(), [FieldName](const TFieldDef &def) {
    return QString::fromStdString(def.Name).compare(QLatin1String(FieldName),
                                                    Qt::CaseInsensitive) == 0;
  });
  // MoveTo shifts the cursor the table itself works with, so each way out from here on calls
  // UpdateCursorPos, also when reading throws. An unknown field or a record that cannot be reached
  // gives an empty text.
  if (it == defs.end() || !cursor->MoveTo(Index)) {
    FTable->UpdateCursorPos();
    return {};
  }
  QString text;
  try {
    text = TextOf(cursor->ReadRecord().at(static_cast<std::size_t>(it - defs.begin())));
  } catch (...) {
    FTable->UpdateCursorPos();
    throw;
  }
  FTable->UpdateCursorPos();
  return text;
}
