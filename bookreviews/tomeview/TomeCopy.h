// Copying a whole review collection between locations (a table directory or a
// database server, either way).
#pragma once

#include <cstdint>
#include <string>

namespace tome {

// Copies every review of the table at `from` into a new table at `to`, field
// for field and picture byte for byte, in the source's order, and returns how
// many. All or nothing: the new table appears only when every record is in it
// (see TNewCollection). The source is opened read-only (a table file
// exclusively, so the program cannot be editing it meanwhile; on a server the
// copy reads one consistent state). Throws std::runtime_error (or the data
// layer's error) naming the table and, for a record the target refuses, the
// record number; nothing is written then.
std::int64_t CopyTable(const std::string &from, const std::string &to);

} // namespace tome
