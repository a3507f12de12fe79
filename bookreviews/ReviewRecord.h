// The review record: every field of the review table with its type, size and
// required flag, written once for the window, the table tool and the tests.
#pragma once

#include "DbEngine.h"

#include <string_view>
#include <vector>

using namespace lp;

struct TReviewField {
  const char *Name;
  TFieldType DataType;
  // Characters for text fields; for the memo, the part the engine keeps inside
  // the record (information only); 0 for the other types.
  int Size;
  // The record cannot be posted while this field is empty.
  bool Required;
};

// The fields in the order the window declares them (the table's columns follow
// the same order).
inline constexpr TReviewField ReviewFields[] = {
    {"Level", ftSmallint, 0, false},
    {"TechnicalContentsQuality", ftSmallint, 0, false},
    {"QualityOfWriting", ftSmallint, 0, false},
    {"ValueForMoney", ftSmallint, 0, false},
    {"OverallAssessment", ftSmallint, 0, false},
    {"ISBN", ftString, 16, true},
    {"Title", ftString, 64, true},
    {"Author", ftString, 64, false},
    {"Publisher", ftString, 32, false},
    {"Price", ftCurrency, 0, false},
    {"Code", ftString, 7, false},
    {"Comments", ftMemo, 10, false},
    {"Cover", ftGraphic, 0, false},
};
inline constexpr int ReviewFieldCount = sizeof ReviewFields / sizeof ReviewFields[0];

// The index of the field named Name in ReviewFields (exact spelling), or -1.
constexpr int ReviewFieldIndex(std::string_view Name) {
  for (int i = 0; i < ReviewFieldCount; ++i)
    if (Name == ReviewFields[i].Name) return i;
  return -1;
}

// The record as an engine describes a table's columns (the memo's size is the
// engine's 0: the engine limits only text fields).
inline std::vector<TFieldDef> ReviewFieldDefs() {
  std::vector<TFieldDef> defs;
  for (const TReviewField &f : ReviewFields)
    defs.push_back({f.Name, f.DataType, f.DataType == ftString ? f.Size : 0, f.Required});
  return defs;
}
