// UTF-16 to UTF-8 for response bodies, the one conversion on the hot path of
// every answer. Same output as the object model's Utf16ToUtf8 (a lone
// surrogate becomes U+FFFD), written for speed: runs of ASCII, which is
// nearly all of a page, are copied without per-character checks or growth.
#pragma once

#include <string>
#include <string_view>

namespace bridge {

// Appends the UTF-8 form of TEXT to OUT. Never fails.
void AppendUtf8(std::u16string_view text, std::string &out);

} // namespace bridge
