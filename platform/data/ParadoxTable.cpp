/*
 * Reads a table file and the blob file beside it, checking sizes and offsets from the files before
 * relying on them, and turns the fields of one record at a time into values. A source object
 * supplies the bytes, from disk or from memory. A constructor reads the header into TImpl, which
 * yields the field list, the code page and the block layout. Next then follows the chain of blocks
 * from one record to the following one, and Value decodes a field of the record Next stands on, so
 * Next must have returned true first. Damage to the table as a whole ends in Fail, while trouble
 * with a single value ends in ValueFail, which leaves the position unchanged.
 */
#include "ParadoxTable.h"

#include "ParadoxCodePages.h"
#include "PictureLimits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace lp {

namespace {

// Sizes of the format.
constexpr std::uint32_t kBaseHeader = 0x58;     // the header of every version
constexpr std::uint32_t kExtendedHeader = 0x78; // with the extension of 4.0 and later
constexpr std::uint32_t kBlockHead = 6;         // next, previous, last record's offset
constexpr std::uint32_t kBlobRef = 10;          // block offset + slot, length, modification
// The unit in which the blob file is read and cached, and in which a single value's block counts
// its length.
constexpr std::uint64_t kBlobBlock = 4096;
constexpr std::uint32_t kSingleHead = 9;  // type, block count, length, modification
constexpr std::uint32_t kSharedHead = 12; // type, block count, 9 unused bytes
constexpr std::uint32_t kSlots = 64;
constexpr std::uint32_t kSlotSize = 5;
// Two 16-bit words and a 32-bit length that may stand before a picture; Value removes them.
constexpr std::uint32_t kPictureHead = 8;

// Being noreturn, it can end a switch case without a break, and code after a failed check may rely
// on the checked condition.
[[noreturn]] void Fail(const std::string &file, const std::string &what) {
  throw EParadoxError(String::fromStdString("'" + file + "': " + what));
}

// Low byte first, put together byte by byte, so neither alignment nor the host's byte order
// matters: 34 12 gives 0x1234.
std::uint16_t U16(const unsigned char *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not fit
// a signed int.
std::uint32_t U32(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The types whose bytes in the record end in a blob reference. A table with one such field needs
// its blob file.
bool IsBlobType(TParadoxFieldType type) {
  return type == pfMemo || type == pfBlob || type == pfFmtMemo || type == pfOle ||
         type == pfGraphic;
}

// The bytes a field of `type` takes in the record, given the size byte of its
// description; -1 for a type code the format does not have.
int RecordBytes(std::uint8_t type, int sizeByte) {
  switch (type) {
  case pfAlpha:
  case pfBytes:
    return sizeByte;
  case pfLogical:
    return 1;
  case pfShort:
    return 2;
  case pfDate:
  case pfLong:
  case pfTime:
  case pfAutoInc:
    return 4;
  case pfCurrency:
  case pfNumber:
  case pfTimestamp:
    return 8;
  case pfBcd:
    return 17; // the size byte counts decimal places, the value takes 17 bytes
  // The size byte covers both the start of the value kept in the record and the 10-byte reference
  // after it.
  case pfMemo:
  case pfBlob:
  case pfFmtMemo:
  case pfOle:
  case pfGraphic:
    return sizeByte;
  default:
    return -1;
  }
}

// Sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts keep negative chars away from std::tolower, which is undefined for them.
bool EqualNoCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Owns the descriptor for its whole life. The size is taken once at opening, and reads use pread,
// which leaves no file position behind, so ReadAt can be const and calls may come in any order.
class TFileSource : public TParadoxSource {
public:
  explicit TFileSource(const std::string &path) : FName(path) {
    FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) Fail(path, std::string("cannot be opened: ") + std::strerror(errno));
    struct stat st {};
    if (::fstat(FFd, &st) != 0) {
      // Kept before close, which may overwrite errno. The close is done by hand because the
      // destructor does not run when a constructor throws.
      int error = errno;
      ::close(FFd);
      Fail(path, std::string("cannot be read: ") + std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(FFd);
      Fail(path, "is not a regular file");
    }
    FSize = static_cast<std::uint64_t>(st.st_size);
  }
  ~TFileSource() override { ::close(FFd); }

  const std::string &Name() const override { return FName; }
  std::uint64_t Size() const override { return FSize; }
  // Delivers exactly `count` bytes or throws. pread may return fewer than asked for, so the loop
  // moves on by what arrived and asks for the rest.
  void ReadAt(std::uint64_t offset, void *buffer, std::size_t count) const override {
    auto *out = static_cast<char *>(buffer);
    while (count > 0) {
      ssize_t n = ::pread(FFd, out, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(FName, std::string("cannot be read: ") + std::strerror(errno));
      // Zero means the end of the file; without this check the loop would repeat for ever on a
      // file cut after it was opened.
      if (n == 0) Fail(FName, "became shorter while it was being read");
      out += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
  }

private:
  std::string FName;
  int FFd = -1;
  std::uint64_t FSize = 0;
};

class TMemorySource : public TParadoxSource {
public:
  TMemorySource(std::string name, std::string bytes)
      : FName(std::move(name)), FBytes(std::move(bytes)) {}
  const std::string &Name() const override { return FName; }
  std::uint64_t Size() const override { return FBytes.size(); }
  void ReadAt(std::uint64_t offset, void *buffer, std::size_t count) const override {
    // Subtracting instead of adding keeps the test from wrapping around: with 100 bytes held,
    // offset 90 and count 20, it compares 20 with the 10 left.
    if (offset > FBytes.size() || count > FBytes.size() - offset)
      Fail(FName, "read past its end"); // callers check first; never reached
    std::memcpy(buffer, FBytes.data() + offset, count);
  }

private:
  std::string FName;
  std::string FBytes;
};

} // namespace

std::string ParadoxTypeName(TParadoxFieldType type) {
  switch (type) {
  case pfAlpha:
    return "alphanumeric";
  case pfDate:
    return "date";
  case pfShort:
    return "short integer";
  case pfLong:
    return "long integer";
  case pfCurrency:
    return "currency";
  case pfNumber:
    return "number";
  case pfLogical:
    return "logical";
  case pfMemo:
    return "memo";
  case pfBlob:
    return "binary";
  case pfFmtMemo:
    return "formatted memo";
  case pfOle:
    return "OLE";
  case pfGraphic:
    return "graphic";
  case pfTime:
    return "time";
  case pfTimestamp:
    return "timestamp";
  case pfAutoInc:
    return "autoincrement";
  case pfBcd:
    return "BCD";
  case pfBytes:
    return "bytes";
  }
  // The switch has no default, so a code outside the list leaves it and is shown as a number.
  return "unknown type " + Hex(type);
}

// Throws when the path cannot be opened or is not a regular file, so a returned source is ready to
// read.
std::unique_ptr<TParadoxSource> OpenParadoxFile(const std::string &path) {
  return std::make_unique<TFileSource>(path);
}

std::unique_ptr<TParadoxSource> ParadoxMemory(std::string name, std::string bytes) {
  return std::make_unique<TMemorySource>(std::move(name), std::move(bytes));
}

namespace {

// The directory part of `path` with its slash ("" for a bare name), the stem
// (the name without a ".db" extension), and whether that extension was upper case.
struct TTableName {
  std::string Directory, Stem;
  bool UpperCase = false;
};

// Splits "data/CUST.DB" into the directory "data/", the stem "CUST" and UpperCase true. Keeping
// the slash lets callers join the parts again without a special case for a bare name.
TTableName SplitTableName(const std::string &tablePath) {
  TTableName parts;
  std::size_t slash = tablePath.rfind('/');
  parts.Directory = slash == std::string::npos ? "" : tablePath.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
  // The size must exceed 3, so a file named just ".db" keeps that as its stem instead of getting
  // an empty one.
  if (base.size() > 3 && EqualNoCase(base.substr(base.size() - 3), ".db")) {
    // Both letters must be upper case: "Cust.Db" loses its extension too, but counts as lower
    // case.
    parts.UpperCase = base.compare(base.size() - 2, 2, "DB") == 0;
    base.resize(base.size() - 3);
  }
  parts.Stem = base;
  return parts;
}

// Follows symbolic links, and answers false for a failed stat as well as for a directory.
bool IsRegularFile(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The blob file's expected path when it cannot be found, for the message.
std::string ExpectedBlobPath(const std::string &tablePath) {
  TTableName parts = SplitTableName(tablePath);
  return parts.Directory + parts.Stem + (parts.UpperCase ? ".MB" : ".mb");
}

} // namespace

// Returns an empty string when there is no such file or the directory cannot be listed; the caller
// turns that into an error.
std::string FindParadoxBlobFile(const std::string &tablePath) {
  TTableName parts = SplitTableName(tablePath);
  // The likely spellings first; then any letter case, as the files may have
  // come from a file system that ignores it.
  for (const char *ext : {parts.UpperCase ? ".MB" : ".mb", parts.UpperCase ? ".mb" : ".MB"}) {
    std::string path = parts.Directory + parts.Stem + ext;
    if (IsRegularFile(path)) return path;
  }
  // Compared without regard to case, so the stem may differ in case as well: for "Cust.db" a file
  // "CUST.MB" is found.
  std::string wanted = parts.Stem + ".mb";
  // A bare table name has no directory part, and opendir needs "." for the current one. The paths
  // built below stay without a prefix, in the style of the table's own path.
  DIR *dir = ::opendir(parts.Directory.empty() ? "." : parts.Directory.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent *entry = ::readdir(dir)) {
    std::string path = parts.Directory + entry->d_name;
    // The name is tested first, so stat runs only for entries that match. Should several spellings
    // exist, the first one readdir lists is taken.
    if (EqualNoCase(entry->d_name, wanted) && IsRegularFile(path)) {
      found = path;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Everything behind the table object: the header's facts, fixed once ReadHeader is done, the
// reading position moved by Next, and the blob cache filled by ReadBlob.
struct TParadoxTable::TImpl {
  // Blobs may be null, but only when no field has a blob type; both constructors see to that, and
  // ReadBlob relies on it.
  std::unique_ptr<TParadoxSource> Table, Blobs;
  std::vector<TParadoxField> Fields;
  // The version times ten: 35 stands for 3.5 and 70 for 7.
  int Version = 0;
  int CodePage = 0;
  std::uint32_t RecordSize = 0, HeaderSize = 0, BlockSize = 0, PerBlock = 0;
  std::uint32_t RecordCount = 0, FileBlocks = 0, FirstBlock = 0;

  // Where Next stands.
  bool Started = false, Done = false;
  // Index counts from 0 within the loaded block, which has InBlock records; RecNo counts from 1
  // over the whole table and is 0 before the first record. NextBlock is the link out of the loaded
  // block, with 0 ending the chain.
  std::uint32_t Block = 0, NextBlock = 0, InBlock = 0, Index = 0, RecNo = 0;
  // One flag for each block number, with entry 0 unused as blocks count from 1.
  std::vector<bool> Visited;
  std::vector<unsigned char> Records; // the current block's records
  // The blob file block read last (0: none; block 0 is the file's header).
  mutable std::uint64_t CachedAt = 0;
  // Mutable because the const ReadBlob refills it. Value therefore changes shared state, and two
  // threads must not call it on one table at the same time.
  mutable std::vector<unsigned char> Cached;

  void ReadHeader(int codePageOverride);
  void LoadBlock(std::uint32_t number);
  // Names the record by RecNo, so it makes sense only while Next stands on a record.
  [[noreturn]] void ValueFail(const std::string &file, const TParadoxField &field,
                              const std::string &what) const {
    throw EParadoxValueError(String::fromStdString("'" + file + "': record " +
                                                   std::to_string(RecNo) + ", field '" +
                                                   field.Name + "': " + what));
  }
  // The value of a memo or graphic field. A value longer than `limit` bytes
  // fails before any of it is read; `tooLong` then says why it may not be.
  std::string ReadBlob(const TParadoxField &field, const unsigned char *data,
                       std::uint64_t limit = UINT64_MAX,
                       const std::function<std::string(std::uint64_t)> &tooLong = {}) const;
};

// Checks the fixed part first, then reads the full header, settles encryption and code page, and
// only then walks the fields, whose names need the code page. It appends to Fields, so it must run
// once per object.
void TParadoxTable::TImpl::ReadHeader(int codePageOverride) {
  const std::string &name = Table->Name();
  std::uint64_t fileSize = Table->Size();
  if (fileSize < kBaseHeader)
    Fail(name, "is too short to be a table (" + std::to_string(fileSize) + " bytes)");
  unsigned char base[kBaseHeader];
  Table->ReadAt(0, base, sizeof base);

  switch (base[0x04]) {
  case 0:
  case 2:
    break;
  case 1:
    Fail(name, "is a primary index, not a table");
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
    Fail(name, "is a secondary index, not a table");
  default:
    Fail(name, "is not a table (unknown file type " + std::to_string(base[0x04]) + ")");
  }
  std::uint8_t versionByte = base[0x39];
  // Decides whether the offsets from 0x58 to 0x77 belong to the header's extension; they may be
  // read only when this is true.
  bool extended = versionByte >= 5;
  if (versionByte == 3)
    Version = 30;
  else if (versionByte == 4)
    Version = 35;
  else if (versionByte >= 5 && versionByte <= 9)
    Version = 40;
  else if (versionByte == 10 || versionByte == 11)
    Version = 50;
  else if (versionByte == 12)
    Version = 70;
  else
    Fail(name, "has the unknown version code " + Hex(versionByte) +
                   "; tables of versions 3.0 to 7 are read");

  RecordSize = U16(base + 0x00);
  HeaderSize = U16(base + 0x02);
  std::uint32_t blockKiB = base[0x05];
  RecordCount = U32(base + 0x06);
  FileBlocks = U16(base + 0x0C);
  FirstBlock = U16(base + 0x0E);
  std::uint32_t fieldCount = U16(base + 0x21);
  std::uint32_t minimum = extended ? kExtendedHeader : kBaseHeader;
  // Tested before the header is allocated and read. The lower bound also keeps the fixed offsets
  // used below inside the buffer.
  if (HeaderSize < minimum || HeaderSize > fileSize)
    Fail(name, "gives a header size of " + std::to_string(HeaderSize) +
                   " bytes, which does not fit the file of " + std::to_string(fileSize) + " bytes");
  // With at most 32 KiB, the offset of a record in its block stays below 32768 and fits the signed
  // 16-bit number LoadBlock reads.
  if (blockKiB < 1 || blockKiB > 32)
    Fail(name, "gives a block size of " + std::to_string(blockKiB) + " KiB (1 to 32 expected)");
  // LoadBlock and the count of records per block divide by this size.
  if (RecordSize == 0) Fail(name, "gives a record size of 0 bytes");
  if (fieldCount == 0) Fail(name, "has no fields");

  // Read again from byte 0, so offsets in this buffer are the same as offsets in the file.
  std::vector<unsigned char> header(HeaderSize);
  Table->ReadAt(0, header.data(), header.size());

  // A password-protected table keeps its data scrambled; the checksum sits in
  // the base header, or in the extension when the base holds the marker.
  std::uint32_t encryption = U32(header.data() + 0x25);
  if (encryption == 0xFF00FF00u) encryption = extended ? U32(header.data() + 0x5C) : 0;
  if (encryption != 0)
    Fail(name, "is protected by a password (its data is encrypted); remove the password "
               "with the program that made the table, then import it");

  int headerCodePage = extended ? U16(header.data() + 0x6A) : 0;
  // Zero means "not given": the caller's choice wins, then the header's, then 437.
  CodePage = codePageOverride ? codePageOverride : headerCodePage ? headerCodePage : 437;
  if (!IsKnownCodePage(CodePage)) {
    std::string known;
    for (int page : KnownCodePages()) known += (known.empty() ? "" : ", ") + std::to_string(page);
    Fail(name, (codePageOverride ? "code page " : "has the code page ") + std::to_string(CodePage) +
                   (codePageOverride ? " is" : ", which is") +
                   " not supported (supported: " + known + ")");
  }

  // Field descriptions, then a pointer, one pointer per field, the table
  // name, and the field names.
  std::uint64_t pos = minimum;
  // Version 7 keeps a longer table name. With 3 fields, version 5 gives 120 + 6 + 4 + 12 + 79 =
  // 221 and version 7 gives 120 + 6 + 4 + 12 + 261 = 403. The descriptions end before this point,
  // so the check below covers them too.
  std::uint64_t namesAt =
      pos + 2ull * fieldCount + 4 + 4ull * fieldCount + (Version >= 70 ? 261 : 79);
  if (namesAt > HeaderSize)
    Fail(name, "describes " + std::to_string(fieldCount) + " fields, more than its header of " +
                   std::to_string(HeaderSize) + " bytes holds");
  std::vector<std::pair<std::uint8_t, int>> descriptions;
  for (std::uint32_t i = 0; i < fieldCount; ++i, pos += 2)
    descriptions.emplace_back(header[pos], header[pos + 1]);
  pos = namesAt;
  std::uint64_t offset = 0;
  for (std::uint32_t i = 0; i < fieldCount; ++i) {
    const unsigned char *start = header.data() + pos;
    // The search is bounded by what is left of the header, so a last name without its NUL is
    // reported instead of being read on into other memory.
    const void *end = std::memchr(start, 0, HeaderSize - pos);
    if (!end)
      Fail(name, "has field names that run past the end of its header (field " +
                     std::to_string(i + 1) + ")");
    std::size_t length = static_cast<const unsigned char *>(end) - start;
    if (length == 0) Fail(name, "has no name for field " + std::to_string(i + 1));
    TParadoxField field;
    field.Name = CodePageToUtf8(CodePage, {reinterpret_cast<const char *>(start), length});
    pos += length + 1;

    auto [type, sizeByte] = descriptions[i];
    int bytes = RecordBytes(type, sizeByte);
    if (bytes < 0)
      Fail(name, "gives field '" + field.Name + "' the unknown type code " + Hex(type));
    field.Type = static_cast<TParadoxFieldType>(type);
    // Blob fields need room for their 10-byte reference, text and byte fields at least one byte,
    // and a BCD's size byte is a count of decimals up to 32. The other types must state exactly
    // their fixed width: a long integer with size 8 is refused, as it takes 4.
    bool sizeOk = IsBlobType(field.Type) ? sizeByte >= static_cast<int>(kBlobRef)
                  : field.Type == pfAlpha || field.Type == pfBytes ? sizeByte >= 1
                  : field.Type == pfBcd                            ? sizeByte <= 32
                                                                   : sizeByte == bytes;
    if (!sizeOk)
      Fail(name, "gives field '" + field.Name + "' (" + ParadoxTypeName(field.Type) +
                     ") a size of " + std::to_string(sizeByte) +
                     " bytes, which that type cannot have");
    // The width in the record, which for BCD is 17 and not the size byte.
    field.Size = bytes;
    // A running sum: widths 10, 4 and 8 give the offsets 0, 10 and 14, and the total 22 must equal
    // the record size. That match keeps each field inside its record when Value adds the offset.
    field.Offset = static_cast<int>(offset);
    offset += static_cast<std::uint64_t>(bytes);
    Fields.push_back(field);
  }
  if (offset != RecordSize)
    Fail(name, "gives a record size of " + std::to_string(RecordSize) +
                   " bytes, but its fields add up to " + std::to_string(offset));

  BlockSize = blockKiB * 1024;
  if (kBlockHead + RecordSize > BlockSize)
    Fail(name, "has records of " + std::to_string(RecordSize) +
                   " bytes, which do not fit in its blocks of " + std::to_string(BlockSize));
  // At least 1 after the check above. Blocks of 2048 bytes with records of 100 hold (2048 - 6) /
  // 100 = 20.
  PerBlock = (BlockSize - kBlockHead) / RecordSize;
  if (static_cast<std::uint64_t>(RecordCount) > static_cast<std::uint64_t>(FileBlocks) * PerBlock)
    Fail(name, "counts " + std::to_string(RecordCount) + " records, more than its " +
                   std::to_string(FileBlocks) + " blocks can hold");
  Visited.assign(FileBlocks + 1, false);
}

// Checks a block's head against the header and the file, then makes it the current block. `number`
// must not be 0, which ends the chain and would wrap in the subtraction below; Next stops before
// that. The position changes only after the last check.
void TParadoxTable::TImpl::LoadBlock(std::uint32_t number) {
  const std::string &name = Table->Name();
  std::string which = "block " + std::to_string(number);
  if (number > FileBlocks)
    Fail(name, "has a block chain that leads to " + which + ", but the header counts only " +
                   std::to_string(FileBlocks) + " blocks");
  // Without this, a chain of empty blocks that leads back to itself would keep Next running for
  // ever.
  if (Visited[number])
    Fail(name, "has a block chain that loops: " + which + " is reached a second time");
  Visited[number] = true;
  // Blocks follow the header and count from 1: with a header and blocks of 2048 bytes, block 3
  // starts at 2048 + 2 * 2048 = 6144.
  std::uint64_t start = HeaderSize + static_cast<std::uint64_t>(number - 1) * BlockSize;
  std::uint64_t fileSize = Table->Size();
  if (start + kBlockHead > fileSize)
    Fail(name, "is truncated: " + which + " starts at byte " + std::to_string(start) +
                   ", past the end of the file (" + std::to_string(fileSize) + " bytes)");
  unsigned char head[kBlockHead];
  Table->ReadAt(start, head, sizeof head);
  // Signed, because a negative offset marks an empty block. With records of 100 bytes, 1900 means
  // 20 records, 0 means one and -100 means none.
  auto lastOffset = static_cast<std::int16_t>(U16(head + 4));
  // The casts keep the arithmetic signed; against the unsigned RecordSize a negative offset would
  // turn into a huge number.
  if (lastOffset % static_cast<std::int32_t>(RecordSize) != 0 ||
      lastOffset < -static_cast<std::int32_t>(RecordSize))
    Fail(name, "has a damaged " + which + ": its last record's offset " +
                   std::to_string(lastOffset) + " is not a multiple of the record size " +
                   std::to_string(RecordSize));
  std::uint32_t count = lastOffset < 0 ? 0 : lastOffset / RecordSize + 1;
  if (count > PerBlock)
    Fail(name, "has a damaged " + which + ": it claims " + std::to_string(count) +
                   " records, but a block holds at most " + std::to_string(PerBlock));
  // Only the bytes in use must exist, so a file may end right after the last record of its final
  // block.
  std::uint64_t end = start + kBlockHead + static_cast<std::uint64_t>(count) * RecordSize;
  if (end > fileSize)
    Fail(name, "is truncated: the records of " + which + " end at byte " + std::to_string(end) +
                   ", but the file has only " + std::to_string(fileSize) + " bytes");
  // RecNo still counts the records before this block. Next makes the opposite check, for too few
  // records, at the end of the chain.
  if (static_cast<std::uint64_t>(RecNo) + count > RecordCount)
    Fail(name, "holds more records than the " + std::to_string(RecordCount) +
                   " its header counts (" + which + " goes past them)");
  Block = number;
  NextBlock = U16(head);
  InBlock = count;
  Records.resize(static_cast<std::size_t>(count) * RecordSize);
  if (count > 0) Table->ReadAt(start + kBlockHead, Records.data(), Records.size());
}

// The field's bytes are a leader, which holds the start of the value, then the block reference and
// the length. A short value is taken from the leader; a longer one is read whole from the blob
// file. An empty string stands for no value.
std::string
TParadoxTable::TImpl::ReadBlob(const TParadoxField &field, const unsigned char *data,
                               std::uint64_t limit,
                               const std::function<std::string(std::uint64_t)> &tooLong) const {
  // Not negative, as ReadHeader refuses blob fields narrower than the reference. A field of 20
  // bytes has a leader of 10.
  std::uint32_t leader = static_cast<std::uint32_t>(field.Size) - kBlobRef;
  std::uint32_t reference = U32(data + leader);
  std::uint32_t length = U32(data + leader + 4);
  if (length == 0) return {};
  // Without a limit this cannot be true, since the length has 32 bits, so the empty default of
  // `tooLong` is not called. A caller that sets a limit must also pass the function.
  if (length > limit) ValueFail(Table->Name(), field, tooLong(length));
  if (length <= leader) return std::string(reinterpret_cast<const char *>(data), length);

  const std::string &name = Blobs->Name();
  std::uint64_t fileSize = Blobs->Size();
  // The low byte is the slot and the rest the block's offset: 0x00012305 means slot 5 of the block
  // at 0x12300.
  std::uint64_t block = reference & 0xFFFFFF00u;
  std::uint32_t slot = reference & 0xFFu;
  std::string where = "its value at " + Hex(block);
  if (block == 0)
    ValueFail(name, field, "its value is said to lie in the blob file's header block");
  // The 12 bytes asked for also cover the 9-byte head of a single value, so both kinds of head can
  // be read from the cache below.
  if (block + kSharedHead > fileSize)
    ValueFail(name, field,
              where + " lies outside the blob file (" + std::to_string(fileSize) + " bytes)");
  // Shared blocks hold a few dozen values each: keeping the last block read
  // saves most reads of a table whose memos are short.
  if (CachedAt != block) {
    // Cleared before the buffer changes: if the read throws, the half-filled buffer is not taken
    // for this or the earlier block later on.
    CachedAt = 0;
    // The file's last block may be shorter than 4096 bytes.
    Cached.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlobBlock, fileSize - block)));
    Blobs->ReadAt(block, Cached.data(), Cached.size());
    CachedAt = block;
  }
  const unsigned char *head = Cached.data();
  std::uint64_t at = 0;
  switch (head[0]) {
  case 2: {
    if (slot != 0xFF)
      ValueFail(name, field,
                where + " names slot " + std::to_string(slot) +
                    " of a block that holds a single value");
    std::uint32_t blocks = U16(head + 1);
    std::uint32_t stored = U32(head + 3);
    if (stored != length)
      ValueFail(name, field,
                where + " holds " + std::to_string(stored) + " bytes, but the record expects " +
                    std::to_string(length));
    // The head counts towards the space: 5000 bytes need 5009, which fit 2 blocks (8192) but not
    // one.
    if (kSingleHead + static_cast<std::uint64_t>(length) > blocks * kBlobBlock)
      ValueFail(name, field,
                where + " does not fit the " + std::to_string(blocks) + " blocks its header gives");
    at = block + kSingleHead;
    break;
  }
  case 3: {
    if (slot >= kSlots)
      ValueFail(name, field,
                where + " names slot " + std::to_string(slot) + ", but a shared block has 64");
    // The table ends at byte 12 + 64 * 5 = 332; a shorter block could not give each slot's entry.
    if (Cached.size() < kSharedHead + kSlots * kSlotSize)
      ValueFail(name, field, where + " is truncated: the blob file ends inside its slot table");
    // Byte 0 is the start and byte 1 the length, both in units of 16 bytes; byte 4 tells how many
    // bytes of the last unit are used.
    const unsigned char *entry = head + kSharedHead + slot * kSlotSize;
    std::uint32_t start = entry[0] * 16u;
    std::uint32_t units = entry[1], rest = entry[4];
    if (entry[0] == 0)
      ValueFail(name, field, where + " names slot " + std::to_string(slot) + ", which is empty");
    // With 3 units and 5 bytes in the last, the length is 2 * 16 + 5 = 37. The test for zero units
    // comes first, as the subtraction would wrap.
    if (units == 0 || rest == 0 || rest > 16 || (units - 1) * 16 + rest != length)
      ValueFail(name, field,
                where + " has a slot whose length does not match the " + std::to_string(length) +
                    " bytes the record expects");
    // The value must lie after the slot table, so the lowest start that passes is 21 * 16 = 336.
    if (start < kSharedHead + kSlots * kSlotSize || start + length > kBlobBlock)
      ValueFail(name, field, where + " has a slot that points outside its block");
    at = block + start;
    // The value is usually complete in the cache. If not, the block was cut short by the end of
    // the file, and the check after the switch reports it.
    if (start + length <= Cached.size())
      return std::string(reinterpret_cast<const char *>(head + start), length);
    break;
  }
  case 0:
    ValueFail(name, field, where + " is said to lie in a header block");
  case 4:
    ValueFail(name, field, where + " is said to lie in a free block");
  default:
    ValueFail(name, field,
              where + " is said to lie in a block of unknown type " + std::to_string(head[0]));
  }
  // Done before the string is allocated, so a damaged length cannot ask for more memory than the
  // file has bytes.
  if (at + length > fileSize)
    ValueFail(name, field,
              where + " is truncated: it needs bytes up to " + std::to_string(at + length) +
                  ", but the blob file has " + std::to_string(fileSize));
  std::string bytes(length, '\0');
  Blobs->ReadAt(at, bytes.data(), length);
  return bytes;
}

// The header comes first because its fields decide whether a blob file is needed; without memo or
// graphic fields none is looked for.
TParadoxTable::TParadoxTable(const std::string &path, int codePage) {
  auto table = OpenParadoxFile(path);
  FImpl = std::make_unique<TImpl>();
  FImpl->Table = std::move(table);
  FImpl->ReadHeader(codePage);
  bool needsBlobs = std::any_of(FImpl->Fields.begin(), FImpl->Fields.end(),
                                [](const TParadoxField &f) { return IsBlobType(f.Type); });
  if (needsBlobs) {
    std::string blobPath = FindParadoxBlobFile(path);
    if (blobPath.empty())
      Fail(ExpectedBlobPath(path), "is missing; the table's memo and graphic values are kept "
                                   "in it");
    FImpl->Blobs = OpenParadoxFile(blobPath);
  }
}

// Takes over both sources. `table` must not be null; `blobs` may be, as long as no field needs it.
TParadoxTable::TParadoxTable(std::unique_ptr<TParadoxSource> table,
                             std::unique_ptr<TParadoxSource> blobs, int codePage)
    : FImpl(std::make_unique<TImpl>()) {
  // Copied before the move, which leaves `table` null.
  std::string tableName = table->Name();
  FImpl->Table = std::move(table);
  FImpl->Blobs = std::move(blobs);
  FImpl->ReadHeader(codePage);
  bool needsBlobs = std::any_of(FImpl->Fields.begin(), FImpl->Fields.end(),
                                [](const TParadoxField &f) { return IsBlobType(f.Type); });
  if (needsBlobs && !FImpl->Blobs)
    Fail(ExpectedBlobPath(tableName),
         "is missing; the table's memo and graphic values are kept in it");
}

// Defined where TImpl is complete, as a unique_ptr needs the full type to delete its object.
TParadoxTable::~TParadoxTable() = default;

const std::vector<TParadoxField> &TParadoxTable::Fields() const {
  return FImpl->Fields;
}
int TParadoxTable::Version() const {
  return FImpl->Version;
}
int TParadoxTable::CodePage() const {
  return FImpl->CodePage;
}
// The header's figure, known before any record is read; Next confirms it when it reaches the end.
std::uint32_t TParadoxTable::RecordCount() const {
  return FImpl->RecordCount;
}
std::uint32_t TParadoxTable::RecNo() const {
  return FImpl->RecNo;
}

// Steps within the loaded block while it has records left, and otherwise follows the chain to the
// next block that is not empty. Once the end is reached, further calls return false.
bool TParadoxTable::Next() {
  TImpl &d = *FImpl;
  if (d.Done) return false;
  if (d.Started && d.Index + 1 < d.InBlock) {
    ++d.Index;
    ++d.RecNo;
    return true;
  }
  // The first call starts from the header's first block; a 0 there means a table without blocks,
  // which goes straight to the final count.
  std::uint32_t next = d.Started ? d.NextBlock : d.FirstBlock;
  d.Started = true;
  while (next != 0) {
    d.LoadBlock(next);
    if (d.InBlock > 0) {
      d.Index = 0;
      ++d.RecNo;
      return true;
    }
    next = d.NextBlock;
  }
  // Set before the count is compared, so a call after that error returns false instead of walking
  // on.
  d.Done = true;
  d.InBlock = 0;
  if (d.RecNo != d.RecordCount)
    Fail(d.Table->Name(), "counts " + std::to_string(d.RecordCount) +
                              " records in its header, but its blocks hold " +
                              std::to_string(d.RecNo));
  return false;
}

// Returns `value` as constructed when the field is blank, and sets Kind only when there is data.
// An index outside the field list throws from at(), and so does a negative one, which becomes a
// huge number in the cast.
TParadoxValue TParadoxTable::Value(int index) const {
  const TImpl &d = *FImpl;
  const TParadoxField &field = d.Fields.at(static_cast<std::size_t>(index));
  const unsigned char *data =
      d.Records.data() + static_cast<std::size_t>(d.Index) * d.RecordSize + field.Offset;
  TParadoxValue value;
  switch (field.Type) {
  case pfAlpha: {
    auto text = reinterpret_cast<const char *>(data);
    // Shorter text ends at a NUL, but text as wide as the field has none, so the search stops at
    // the field's width.
    std::size_t length = ::strnlen(text, static_cast<std::size_t>(field.Size));
    if (length == 0) return value;
    value.Kind = pvText;
    value.Data = CodePageToUtf8(d.CodePage, {text, length});
    return value;
  }
  case pfShort: {
    // High byte first and with the sign bit flipped: 0x8005 is 5 and 0x7FFF is -1. All zero bits
    // mean a blank field, so -32768 cannot be stored.
    std::uint16_t raw = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    if (raw == 0) return value;
    value.Kind = pvInteger;
    value.Integer = static_cast<std::int16_t>(raw ^ 0x8000u);
    return value;
  }
  case pfCurrency:
  case pfNumber: {
    unsigned char b[8];
    std::memcpy(b, data, 8);
    if (std::all_of(b, b + 8, [](unsigned char c) { return c == 0; })) return value;
    // Positive numbers are stored with the sign bit set, negative ones with all bits inverted. 1.0
    // is stored as BF F0 and zeros, which becomes 3F F0; -1.0 is stored as 40 0F and FF bytes,
    // which becomes BF F0.
    if (b[0] & 0x80)
      b[0] &= 0x7F;
    else
      for (unsigned char &c : b) c = static_cast<unsigned char>(~c);
    std::uint64_t bits = 0;
    // The first byte is the highest, so shifting builds the same bits on any host, and memcpy then
    // takes them as a double.
    for (unsigned char c : b) bits = bits << 8 | c;
    value.Kind = pvFloat;
    std::memcpy(&value.Float, &bits, sizeof bits);
    return value;
  }
  case pfMemo: {
    std::string bytes = d.ReadBlob(field, data);
    // Writers may pad a memo with NULs; a NUL inside the text is damage.
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    // A memo of nothing but NULs counts as blank.
    if (bytes.empty()) return value;
    if (std::size_t nul = bytes.find('\0'); nul != std::string::npos)
      d.ValueFail(d.Table->Name(), field,
                  "the memo holds a NUL byte at position " + std::to_string(nul + 1));
    value.Kind = pvText;
    value.Data = CodePageToUtf8(d.CodePage, bytes);
    return value;
  }
  case pfGraphic: {
    // A picture over the limit could not be taken: it is not even read.
    std::string bytes =
        d.ReadBlob(field, data, kPictureLimitBytes + kPictureHead, [](std::uint64_t length) {
          return "the picture is too big: " +
                 CheckPictureSize(static_cast<std::int64_t>(length)).Reason;
        });
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    // The head is removed only if both marks are right and its length equals the bytes after it;
    // otherwise the data is passed on unchanged. In a value of 1008 bytes the length must read
    // 1000. The size test comes first, so the reads stay inside the string.
    if (bytes.size() >= kPictureHead && U16(b) == 1 && U16(b + 2) == 0x0100 &&
        U32(b + 4) == bytes.size() - kPictureHead)
      bytes.erase(0, kPictureHead);
    if (bytes.empty()) return value;
    value.Kind = pvBytes;
    value.Data = std::move(bytes);
    return value;
  }
  // Fails for the value, not for the table: a table with such a column opens, and its other fields
  // can still be read.
  default:
    d.ValueFail(d.Table->Name(), field,
                "its type, " + ParadoxTypeName(field.Type) + ", is not one this reader converts");
  }
}

} // namespace lp
