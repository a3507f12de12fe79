// Fixture tables in the legacy desktop database format, written by Debian's
// pxlib: a writer that shares no code with our reader, so a misreading of the
// format on our side shows up as a failed test instead of agreeing with itself.
// pxlib writes versions 5 and 7; the older layouts are made from its files by
// the byte-level edits below, which the format's documentation describes.
#pragma once

#include "ParadoxTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace lp;

struct TPxField {
  std::string Name;
  TParadoxFieldType Type;
  int Size = 0; // alphanumeric: characters; memo and graphic: the in-record part + 10
};

// One value: empty, a number, or bytes (text in the table's code page,
// picture bytes).
struct TPxCell {
  enum TKind { ckNull, ckInteger, ckFloat, ckBytes } Kind = ckNull;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string Bytes;
};
inline TPxCell PxNull() {
  return {};
}
inline TPxCell PxInt(std::int64_t v) {
  return {TPxCell::ckInteger, v, 0, {}};
}
inline TPxCell PxNum(double v) {
  return {TPxCell::ckFloat, 0, v, {}};
}
inline TPxCell PxText(std::string v) {
  return {TPxCell::ckBytes, 0, 0, std::move(v)};
}

struct TPxOptions {
  int Version = 70; // 50 or 70
  int CodePage = 1252;
  // Graphic values get the 8-byte picture header the desktop engine writes;
  // pxlib itself stores the bytes bare.
  bool PictureHeader = true;
  // The most bytes each file may grow to (they are built in memory).
  std::size_t Capacity = 8 << 20;
};

// Writes `dbPath` (and, when a field keeps blobs, the blob file beside it with
// the extension ".mb") from `fields`; Add appends records, Close writes the
// files (the destructor too, ignoring failures). Throws std::runtime_error with
// pxlib's message on failure.
class TPxWriter {
public:
  TPxWriter(const std::string &dbPath, std::vector<TPxField> fields, TPxOptions options = {});
  ~TPxWriter();
  TPxWriter(const TPxWriter &) = delete;
  TPxWriter &operator=(const TPxWriter &) = delete;
  // One record; `cells` holds one value per field, in the fields' order.
  void Add(const std::vector<TPxCell> &cells);
  void Close();

private:
  struct TImpl;
  TImpl *FImpl;
};

// The review table in the legacy format, in a shuffled physical order
// (the import maps by name): Title, ISBN, Level, ..., Comments (10 characters
// in the record), Cover.
std::vector<TPxField> LegacyReviewFields();

// A review for LegacyReviewFields() built from plain values; empty text is empty.
struct TPxReview {
  int Level, Technical, Writing, Value, Overall; // 0 = empty
  std::string ISBN, Title, Author, Publisher;
  double Price; // < 0 = empty
  std::string Code, Comments, Cover;
};
std::vector<TPxCell> LegacyReviewCells(const TPxReview &review);

// Rewrites a version 5 table file written by TPxWriter into the 3.0 (`versionByte`
// 3) or 3.5 (4) layout: no header extension, so the field descriptions move up
// from 0x78 to 0x58, and the version byte at 0x39 changes. The code page, kept
// only in the extension, is lost. Throws std::runtime_error on I/O failure.
void MakeVersion3(const std::string &dbPath, int versionByte);

// Sets one byte / a little-endian 16- or 32-bit number of a file in place.
void PatchByte(const std::string &path, std::uint64_t offset, std::uint8_t value);
void PatchU16(const std::string &path, std::uint64_t offset, std::uint16_t value);
void PatchU32(const std::string &path, std::uint64_t offset, std::uint32_t value);

// A small uncompressed 24-bit bitmap file of `width` x `height` pixels.
std::string MakeBmp(int width, int height, std::uint8_t seed);
