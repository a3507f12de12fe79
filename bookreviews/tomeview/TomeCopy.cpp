/*
 * Streams records one at a time from the opened source through a single reused record buffer into
 * a new collection. Columns are matched before the target is created, so a source that does not
 * fit fails first.
 */
#include "TomeCopy.h"

#include "DataSet.h"
#include "ReviewRecord.h"
#include "TomeSchema.h"

#include <QString>
#include <stdexcept>

using namespace lp;

namespace tome {

std::int64_t CopyTable(const std::string &from, const std::string &to) {
  TTable source(nullptr);
  source.SetDatabaseName(QString::fromStdString(from));
  source.SetTableName(QString::fromLatin1(kTableFile));
  source.SetExclusive(true);
  source.SetReadOnly(true);
  source.Open();
  TDbCursor *cursor = source.Handle();

  // Where each of the source's columns goes in the record.
  const std::vector<TFieldDef> &defs = cursor->FieldDefs();
  // Source column i goes to record position slot[i], so the source may order its columns
  // differently.
  std::vector<int> slot(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) {
    slot[i] = ReviewFieldIndex(defs[i].Name);
    if (slot[i] < 0 || ReviewFields[slot[i]].DataType != defs[i].DataType)
      throw std::runtime_error("the source's column '" + defs[i].Name +
                               "' has no place of its type in the review record");
  }

  TNewCollection target(to, "copy");
  std::int64_t records = 0;
  TRecordValues record(ReviewFieldCount);
  cursor->ReadAll([&](const TRecordValues &values) {
    ++records;
    // The buffer still holds the previous record, and positions no source column fills must be
    // null.
    for (TFieldValue &v : record) v = std::monostate();
    for (std::size_t i = 0; i < values.size(); ++i) record[slot[i]] = values[i];
    try {
      target.Add(record);
    } catch (const std::exception &e) {
      throw std::runtime_error("record " + std::to_string(records) + ": " + e.what() +
                               "; nothing was copied");
    }
  });
  // An exception during the read leaves the function before this call.
  target.Publish();
  return records;
}

} // namespace tome
