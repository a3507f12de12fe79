// The review table file: its name, its schema, and creating it.
#pragma once

#include <sqlite3.h>
#include <string>

namespace tome {

// The table file's name; the table inside it is called "tomeview".
inline constexpr const char *kTableFile = "tomeview.db";

// Creates DIR/tomeview.db holding the empty review table and returns the open
// connection (owned by the caller; close with sqlite3_close). Refuses, throwing
// std::runtime_error with a clear message, when the file exists or DIR is not a
// writable directory; a half-made file is removed.
sqlite3 *CreateTable(const std::string &directory);

// Creates the empty review table in the file `path`, which must not exist yet,
// and returns the open connection as CreateTable does. Throws std::runtime_error
// when the file exists or cannot be made; a half-made file is removed.
sqlite3 *CreateTableFile(const std::string &path);

} // namespace tome
