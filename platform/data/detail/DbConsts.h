// The data-access layer's user-facing messages, in one place so that every
// path raises the same words.
#pragma once

#ifndef LP_BUILDING_DATA
#error "detail/ headers are internal to lp_data; use its public headers"
#endif

namespace lp::detail {

// Keeps message texts as compile-time constants, so they are usable even during static
// initialisation and can be included by several sources without clashing definitions; a text with
// %1 to %4 is a template whose numbered markers must be filled in before it is shown.
inline constexpr const char *SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char *SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char *SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char *SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char *SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char *SFieldRequired = "Field '%1' must have a value";
inline constexpr const char *SFieldNotFound = "Field '%1' not found";
inline constexpr const char *STableLacksField = "Table '%1' has no field '%2'";
// %3 is the type found and %4 the one expected; swapping them still reads well but reverses the
// meaning.
inline constexpr const char *STableFieldType = "Table '%1': field '%2' holds %3, not %4";
// The word "characters" follows only %4, so %4 must be a bare number, as in "more than the 20
// characters".
inline constexpr const char *STableFieldWider =
    "Table '%1': field '%2' holds %3, more than the %4 characters declared for it";
inline constexpr const char *SFieldReadOnly = "Field '%1' cannot be modified";
// %2 is the limit, not the value's own length.
inline constexpr const char *SFieldTooLong = "Value of field '%1' is longer than %2 characters";
inline constexpr const char *SFieldTypeMismatch = "Type mismatch for field '%1'";
inline constexpr const char *SInvalidFloat = "'%1' is not a valid floating point value";
// %1 is the rejected text; %2 and %3 are two accepted spellings.
inline constexpr const char *SInvalidAmount = "'%1' is not a valid amount; type it as %2 or %3";
inline constexpr const char *SNoTableName = "Missing TableName property";

} // namespace lp::detail
