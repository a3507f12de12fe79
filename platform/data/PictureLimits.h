// How big a picture the programs take, and the check every way in applies
// (a cover loaded from a file, a cover brought over by the import).
#pragma once

#include "HeaderBegin.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lp {

// The most bytes a picture may have, as a file and once decoded in memory:
// 256 MiB, the limit Qt's image reader keeps by default, which stops a
// damaged or hostile file from exhausting memory. Pictures are decoded whole
// to be shown, so a bigger one could not be shown anyway.
inline constexpr std::int64_t kPictureLimitBytes = std::int64_t(256) << 20;

enum TPictureVerdict { pcPicture, pcTooBig, pcNoPicture };

struct TPictureCheck {
  TPictureVerdict Verdict = pcPicture;
  // For pcTooBig, why, in words that name the limit and the reason for it:
  // "it has 300.0 MB, more than the 256 MB a picture may have (...)".
  std::string Reason;
};

// The check of a picture file's size alone, made before anything is read.
TPictureCheck CheckPictureSize(std::int64_t FileBytes);

// The check of a picture file's whole contents: its size, the size it
// decodes to (from its header, before decoding), and that it decodes.
TPictureCheck CheckPicture(std::string_view Bytes);

} // namespace lp

#include "HeaderEnd.h"
