// Small file helpers of the registry: bounded reads and atomic writes.
#pragma once

#ifndef LP_BUILDING_AUTOMATION
#error "detail/ headers are internal to lp_automation; use its public headers"
#endif

#include <string>

namespace lp::detail {

// Reads the whole regular file at `path` if it is at most `limit` bytes.
// False with *error set otherwise (missing: *missing = true).
bool ReadSmallFile(const std::string &path, size_t limit, std::string *text, bool *missing,
                   std::string *error);

// Writes `text` to a temporary file beside `path` and renames it over `path`,
// so readers see the old or the new contents, never a mix. Mode 0600.
bool WriteFileAtomic(const std::string &path, const std::string &text, std::string *error);

// mkdir -p with mode 0700 for each created level.
bool MakeDirectories(const std::string &path, std::string *error);

} // namespace lp::detail
