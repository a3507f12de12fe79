// Reading tables of the legacy desktop database format: the table file
// ("name.db") with its blob file ("name.mb"), versions 3.0 to 7.
//
// Nothing in the files is trusted. Every offset, length, count and block number
// is checked against the size of the file it points into before it is used; the
// chain of data blocks is followed at most once per block, so a looped chain
// ends with an error instead of running forever; a header whose sizes disagree
// with its fields or with the blocks is refused. Memory stays flat in the
// number of records: the reader holds one data block and the value being read.
//
// The format, as far as this reader relies on it (all numbers little-endian
// unless said otherwise):
// - The header starts with the record size, the header size, the file type
//   (0 or 2 for a table), the block size in KiB, the record count, the block
//   count and the first block's number; its byte 0x39 gives the version. From
//   version 4.0 on a 32-byte extension follows at 0x58 (code page at 0x6A), so
//   the field descriptions start at 0x78, else at 0x58: one (type, size) byte
//   pair per field, a pointer, one pointer per field, the table name (261 bytes
//   in version 7, 79 before) and the field names, each ended by a NUL.
// - Data blocks follow the header, numbered from 1. Each starts with the next
//   block's number (0 ends the chain), the previous block's number and the
//   offset of its last record (negative when empty); its records follow.
// - Values are big-endian with the sign bit flipped (all zero bytes: empty);
//   negative floating-point values have every bit inverted. Text is in the
//   table's code page, padded with NULs.
// - A memo or graphic field ends with 10 bytes: where the value lies in the blob
//   file (a 4 KiB-aligned block offset plus, in the low byte, the slot number in
//   a shared block or 0xFF for a block of its own), its length, and a
//   modification number; the bytes before them hold the value's start, and the
//   whole value when it fits there. Blob file blocks are 4 KiB: type 2 holds one
//   value after a 9-byte header (type, block count, length, modification
//   number); type 3 shares one 4 KiB block among up to 64 values through a
//   table of 5-byte slots at offset 12 (start in 16-byte units, length in
//   16-byte units rounded up, modification number, length modulo 16 where 16
//   means 0). Graphic values begin with an 8-byte picture header (count 1,
//   kind 0x0100, the picture's length), which the reader removes.
#pragma once

#include "HeaderBegin.h"

#include "DbError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lp {

// A fault of the table file or the blob file: missing, unreadable, damaged,
// truncated, or of a kind this reader does not read. The message names the file
// and says what is wrong.
class EParadoxError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

// One value of the current record cannot be read (a bad blob reference, a
// damaged blob block, a field type the reader does not convert). The files'
// structure is intact: the next record can still be read. The message names the
// file, the record number and the field.
class EParadoxValueError : public EParadoxError {
public:
  using EParadoxError::EParadoxError;
};

// Field types by their code in the header.
enum TParadoxFieldType : std::uint8_t {
  pfAlpha = 0x01,
  pfDate = 0x02,
  pfShort = 0x03,
  pfLong = 0x04,
  pfCurrency = 0x05,
  pfNumber = 0x06,
  pfLogical = 0x09,
  pfMemo = 0x0C,
  pfBlob = 0x0D,
  pfFmtMemo = 0x0E,
  pfOle = 0x0F,
  pfGraphic = 0x10,
  pfTime = 0x14,
  pfTimestamp = 0x15,
  pfAutoInc = 0x16,
  pfBcd = 0x17,
  pfBytes = 0x18,
};

// The type's name for messages: "alphanumeric", "short integer", "memo", ...
std::string ParadoxTypeName(TParadoxFieldType type);

struct TParadoxField {
  std::string Name; // UTF-8, converted from the table's code page
  TParadoxFieldType Type = pfAlpha;
  int Size = 0;   // bytes in the record
  int Offset = 0; // from the record's start
};

enum TParadoxValueKind { pvNull, pvInteger, pvFloat, pvText, pvBytes };

// One value of a record: short integers as Integer, currency and number as
// Float, alphanumeric and memo as Data in UTF-8, graphic as Data bytes.
struct TParadoxValue {
  TParadoxValueKind Kind = pvNull;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string Data;
};

// Where the reader gets bytes from: a file, or memory for tests and fuzzing.
class TParadoxSource {
public:
  virtual ~TParadoxSource() = default;
  // The name messages use: the file's path.
  virtual const std::string &Name() const = 0;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `count` bytes at `offset` into `buffer`. Precondition:
  // offset + count <= Size(). Throws EParadoxError naming the file when the
  // bytes cannot be read (the file shrank, an I/O error).
  virtual void ReadAt(std::uint64_t offset, void *buffer, std::size_t count) const = 0;
};

// Opens `path` for reading. Throws EParadoxError "cannot open '<path>': <reason>".
std::unique_ptr<TParadoxSource> OpenParadoxFile(const std::string &path);
// Bytes in memory, named `name` in messages.
std::unique_ptr<TParadoxSource> ParadoxMemory(std::string name, std::string bytes);

// The blob file that belongs to the table file `tablePath`: the same name with
// the extension ".mb" in any letter case, in the same directory. Returns the
// path of the existing file, or "" when there is none.
std::string FindParadoxBlobFile(const std::string &tablePath);

class TParadoxTable {
public:
  // Opens the table file `path` and, when the table has memo, graphic or other
  // blob fields, its blob file (FindParadoxBlobFile). `codePage` 0 takes the
  // code page from the header (437 when the header has none, as in version 3
  // tables); another value overrides the header. Reads and checks the header
  // and the field descriptions; blocks are checked as Next reaches them.
  // Throws EParadoxError naming the file on every fault: a missing file, a
  // missing blob file, a header that lies about sizes, an encrypted table, an
  // index file, an unknown version, field type or code page.
  explicit TParadoxTable(const std::string &path, int codePage = 0);
  // The same over given sources; `blobs` may be null (then a table with blob
  // fields is refused as missing its blob file).
  TParadoxTable(std::unique_ptr<TParadoxSource> table, std::unique_ptr<TParadoxSource> blobs,
                int codePage = 0);
  ~TParadoxTable();
  TParadoxTable(const TParadoxTable &) = delete;
  TParadoxTable &operator=(const TParadoxTable &) = delete;

  const std::vector<TParadoxField> &Fields() const;
  // 30, 35, 40, 50 or 70 (version times ten).
  int Version() const;
  // The code page texts are converted from.
  int CodePage() const;
  // The record count the header gives; Next checks the blocks against it.
  std::uint32_t RecordCount() const;

  // Moves to the next record in the table's order (the block chain's order);
  // returns false after the last one, once the blocks have been found to hold
  // exactly RecordCount() records. Throws EParadoxError on a looped chain, a
  // block number outside the file, a truncated block, a bad record count in a
  // block, or a record count that disagrees with the header; the records
  // before it were good.
  bool Next();
  // The current record's number, counted from 1; 0 before the first Next.
  std::uint32_t RecNo() const;
  // Field `index` of the current record. Precondition: Next returned true and
  // 0 <= index < Fields().size(). Reads alphanumeric, short integer, currency,
  // number, memo and graphic fields; throws EParadoxValueError for other types
  // and for a blob value that cannot be read.
  TParadoxValue Value(int index) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

} // namespace lp

#include "HeaderEnd.h"
