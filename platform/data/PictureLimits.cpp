/*
 * Judges whether picture bytes can be shown within the memory limit, with the cheapest test first:
 * the byte count, then the size worked out from the header, then a full decode. The first test
 * that fails decides the verdict. Nothing is kept between calls, and the decoded image is thrown
 * away.
 */
#include "PictureLimits.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cstdio>

namespace lp {

namespace {

constexpr int kLimitMb = static_cast<int>(kPictureLimitBytes >> 20);

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / (1 << 20));
  return text;
}

} // namespace

TPictureCheck CheckPictureSize(std::int64_t FileBytes) {
  // A file of exactly the limit passes.
  if (FileBytes <= kPictureLimitBytes) return {};
  return {pcTooBig, "it has " + Megabytes(static_cast<double>(FileBytes)) + ", more than the " +
                        std::to_string(kLimitMb) +
                        " MB a picture may have (pictures are decoded whole in memory to be "
                        "shown, and that limit keeps a damaged or hostile file from exhausting "
                        "memory)"};
}

TPictureCheck CheckPicture(std::string_view Bytes) {
  if (TPictureCheck size = CheckPictureSize(static_cast<std::int64_t>(Bytes.size()));
      size.Verdict != pcPicture)
    return size;
  if (Bytes.empty()) return {pcNoPicture, {}};
  // Read in place: a copy of a big picture would double what it costs.
  QByteArray data = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  // The reader uses the buffer, which uses `data`, which points into `Bytes`; each must outlive
  // the next.
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kLimitMb);
  const QSize pixels = reader.size();
  if (!pixels.isValid()) return {pcNoPicture, {}};
  const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
  // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, so 32 bytes. An unknown depth
  // counts as 32.
  const std::int64_t bytesPerLine =
      (std::int64_t(pixels.width()) * (depth > 0 ? depth : 32) + 31) / 32 * 4;
  const std::int64_t decoded = bytesPerLine * pixels.height();
  // Tested before read(), whose own refusal at the limit would come back as pcNoPicture without a
  // reason.
  if (decoded > kPictureLimitBytes)
    return {pcTooBig, "it is " + std::to_string(pixels.width()) + " x " +
                          std::to_string(pixels.height()) + " pixels, " +
                          Megabytes(static_cast<double>(decoded)) +
                          " once decoded, more than the " + std::to_string(kLimitMb) +
                          " MB a picture may take in memory (pictures are decoded whole to be "
                          "shown, and that limit keeps a damaged or hostile file from "
                          "exhausting memory)"};
  // A valid header may precede damaged pixel data, which only decoding reveals.
  if (reader.read().isNull()) return {pcNoPicture, {}};
  return {};
}

} // namespace lp
