// Single-byte code pages of legacy tables, converted to UTF-8.
#pragma once

#include "HeaderBegin.h"

#include <string>
#include <string_view>
#include <vector>

namespace lp {

// The code pages CodePageToUtf8 converts: the DOS pages 437, 850, 852, 865 and 866
// and the Windows pages 1250, 1251 and 1252, in ascending order.
const std::vector<int> &KnownCodePages();

// True when `codePage` is one of KnownCodePages().
bool IsKnownCodePage(int codePage);

// Converts `bytes`, text in `codePage`, to UTF-8. Bytes below 0x80 are ASCII.
// The few bytes a Windows page leaves undefined become the control character of
// the same number (U+0081 for 0x81), as Windows converts them, so no byte is
// lost. Precondition: IsKnownCodePage(codePage); otherwise the bytes are taken
// as Latin-1.
std::string CodePageToUtf8(int codePage, std::string_view bytes);

} // namespace lp

#include "HeaderEnd.h"
