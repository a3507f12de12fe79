// Sample contents for the review table.
#pragma once

#include <cstdint>
#include <sqlite3.h>

namespace tome {

// Adds the hand-written sample reviews, each with a small generated bitmap
// cover, in one transaction. Needs a QGuiApplication (the covers draw text).
// Throws std::runtime_error with SQLite's message on failure (nothing added).
void AddSampleReviews(sqlite3 *db);

// Adds `count` generated reviews without covers in one transaction through one
// prepared statement: fast enough for a million rows. Throws as above.
void AddGeneratedReviews(sqlite3 *db, std::int64_t count);

} // namespace tome
