// Sample contents for the review table.
#pragma once

#include <cstdint>

namespace tome {

class TNewCollection;

// Adds the hand-written sample reviews, each with a small generated bitmap
// cover, to a new table (which makes them visible when published). Needs a
// QGuiApplication (the covers draw text). Throws std::runtime_error with the
// table's message on failure.
void AddSampleReviews(TNewCollection &target);

// Adds `count` generated reviews without covers: fast enough for a million
// rows. Throws as above.
void AddGeneratedReviews(TNewCollection &target, std::int64_t count);

} // namespace tome
