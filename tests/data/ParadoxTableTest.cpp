// The legacy table reader on tables written by pxlib (an independent writer),
// in every version the reader takes, and on files damaged byte by byte.
#include "ParadoxTable.h"
#include "ParadoxFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iconv.h>

using namespace lp;

namespace fs = std::filesystem;

namespace {

// A fresh directory per object, removed with its contents at the end of the scope. Declare it
// before any table opened inside it, so that the table is destroyed first.
class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "paradox-test-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(FPath); }
  std::string operator/(const std::string &name) const { return (FPath / name).string(); }

private:
  fs::path FPath;
};

// Reviews that reach every place a value can live: empty values, negative
// numbers, a memo inside the record, one in a shared blob block and one in a
// block of its own, covers in both kinds of block.
std::vector<TPxReview> SampleReviews() {
  // "Fine." fits the 10 characters a record holds. The 70-byte cover and the 100-byte memo go to a
  // shared block, while the 3004-byte memo and the 3654-byte cover each get their own. A price of
  // -1 is written as empty, but the third review's 0 is a stored number.
  return {
      {1, 5, 4, 3, 2, "0-1111-2222-3", "Short Memo", "A. Author", "Pub One", 12.5, "CD-ROM",
       "Fine.", MakeBmp(2, 2, 1)},
      {3, 0, 0, 0, 0, "0-4444-5555-6", "Long Memo", "", "", -1, "On-line",
       std::string(3000, 'x') + " end", MakeBmp(40, 30, 9)},
      {0, 1, 1, 1, 1, "9-9999-9999-9", "Middle Memo, No Cover", "B. Someone", "Pub Two", 0, "",
       std::string(100, 'm'), ""},
      {2, 2, 2, 2, 2, "1-2", "Negative Price", "C", "D", -1, "Disk", "", ""},
  };
}

std::string WriteReviews(const std::string &path, const std::vector<TPxReview> &reviews,
                         TPxOptions options = {}) {
  TPxWriter writer(path, LegacyReviewFields(), options);
  for (const TPxReview &r : reviews) writer.Add(LegacyReviewCells(r));
  // Closed explicitly because the destructor would swallow a failed save, and the test would then
  // go on with a missing file.
  writer.Close();
  return path;
}

// A file that cannot be opened gives an empty string, not an error.
std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Looks fields up by name, so the checks do not depend on their physical order. Gives -1 for an
// unknown name.
int FieldIndex(const TParadoxTable &t, const std::string &name) {
  for (std::size_t i = 0; i < t.Fields().size(); ++i)
    if (t.Fields()[i].Name == name) return static_cast<int>(i);
  return -1;
}

// Shows an empty value as "(null)", so a reader that returned an empty string instead would fail
// the comparison.
std::string Text(const TParadoxTable &t, const char *name) {
  TParadoxValue v = t.Value(FieldIndex(t, name));
  return v.Kind == pvNull ? "(null)" : v.Data;
}
// Numbers are compared as text, and both sides use std::to_string: a price of 12.5 becomes
// "12.500000" in each.
std::string Num(const TParadoxTable &t, const char *name) {
  TParadoxValue v = t.Value(FieldIndex(t, name));
  return v.Kind == pvNull      ? "(null)"
         : v.Kind == pvInteger ? std::to_string(v.Integer)
                               : std::to_string(v.Float);
}

// Reads the table from its current position to the end and compares it with `reviews` in order.
// ISBN and Title are compared without the "(null)" mapping, so every expected review needs both
// filled.
void ExpectReviews(TParadoxTable &t, const std::vector<TPxReview> &reviews) {
  for (std::size_t i = 0; i < reviews.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(t.RecNo(), i + 1);
    const TPxReview &r = reviews[i];
    auto text = [](const std::string &s) { return s.empty() ? std::string("(null)") : s; };
    auto small = [](int v) { return v ? std::to_string(v) : std::string("(null)"); };
    EXPECT_EQ(Text(t, "ISBN"), r.ISBN);
    EXPECT_EQ(Text(t, "Title"), r.Title);
    EXPECT_EQ(Text(t, "Author"), text(r.Author));
    EXPECT_EQ(Text(t, "Publisher"), text(r.Publisher));
    EXPECT_EQ(Text(t, "Code"), text(r.Code));
    EXPECT_EQ(Text(t, "Comments"), text(r.Comments));
    EXPECT_EQ(Text(t, "Cover"), text(r.Cover));
    EXPECT_EQ(Num(t, "Level"), small(r.Level));
    EXPECT_EQ(Num(t, "TechnicalContentsQuality"), small(r.Technical));
    EXPECT_EQ(Num(t, "OverallAssessment"), small(r.Overall));
    EXPECT_EQ(Num(t, "Price"), r.Price < 0 ? "(null)" : std::to_string(r.Price));
  }
  // Asked twice to show that the end is lasting and a further call does not start over or throw.
  EXPECT_FALSE(t.Next());
  EXPECT_FALSE(t.Next());
}

// ---- valid tables -------------------------------------------------------------

TEST(ParadoxTable, EveryVersionReadsBackFieldForField) {
  // The writer produces only versions 7 and 5, so each older case starts from a version 5 file and
  // edits it. Version is what the reader must then report. The code page lost in the 3.x cases
  // does no harm here because the sample texts are plain ASCII.
  struct TCase {
    const char *Name;
    int WriterVersion;
    std::function<void(const std::string &)> Edit; // turns the file into the version
    int Version;
  };
  const TCase cases[] = {
      {"7", 70, nullptr, 70},
      {"5", 50, nullptr, 50},
      {"4.0", 50, [](const std::string &p) { PatchByte(p, 0x39, 9); }, 40},
      {"3.5", 50, [](const std::string &p) { MakeVersion3(p, 4); }, 35},
      {"3.0", 50, [](const std::string &p) { MakeVersion3(p, 3); }, 30},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string("version ") + c.Name);
    TempDir dir;
    std::string path = WriteReviews(dir / "reviews.db", SampleReviews(), {c.WriterVersion});
    // A null Edit means the file is used as written; calling an empty std::function would throw.
    if (c.Edit) c.Edit(path);
    TParadoxTable t(path);
    EXPECT_EQ(t.Version(), c.Version);
    EXPECT_EQ(t.RecordCount(), SampleReviews().size());
    ASSERT_EQ(t.Fields().size(), LegacyReviewFields().size());
    EXPECT_EQ(t.Fields()[0].Name, "Title");
    ExpectReviews(t, SampleReviews());
  }
}

TEST(ParadoxTable, CoversWithoutThePictureHeaderAreReadAsStored) {
  TempDir dir;
  TPxOptions bare;
  // The expected covers are the same as with the header, so the reader has to strip a header that
  // is present and leave bare bytes untouched.
  bare.PictureHeader = false;
  TParadoxTable t(WriteReviews(dir / "bare.db", SampleReviews(), bare));
  ExpectReviews(t, SampleReviews());
}

TEST(ParadoxTable, BlobFileFoundInAnyLetterCase) {
  TempDir dir;
  WriteReviews(dir / "REVIEWS.DB", SampleReviews());
  // The writer names the blob file "REVIEWS.mb"; after the rename neither its base name nor its
  // extension matches the table's spelling.
  fs::rename(dir / "REVIEWS.mb", dir / "Reviews.Mb");
  EXPECT_EQ(FindParadoxBlobFile(dir / "REVIEWS.DB"), dir / "Reviews.Mb");
  TParadoxTable t(dir / "REVIEWS.DB");
  ExpectReviews(t, SampleReviews());
}

// A blob file padded to a whole number of 4 KiB blocks, as the desktop engine
// leaves it (the size on which pxlib's own reader gives up).
TEST(ParadoxTable, BlobFileOfWholeBlocks) {
  TempDir dir;
  std::string path = WriteReviews(dir / "t.db", SampleReviews());
  std::string mb = dir / "t.mb";
  // Rounds up to the next multiple of 4096: 15959 bytes become 4 blocks, 16384 bytes. The added
  // bytes are zero.
  fs::resize_file(mb, (fs::file_size(mb) + 4095) / 4096 * 4096);
  ASSERT_EQ(fs::file_size(mb) % 4096, 0u);
  TParadoxTable t(path);
  ExpectReviews(t, SampleReviews());
}

// Records come in the order of the block chain, not the order of the blocks in
// the file.
TEST(ParadoxTable, RecordsFollowTheBlockChain) {
  // Relinks the blocks of a finished file without moving any data, then expects the records in the
  // new order. 200 records at 70 per block fill blocks of 70, 70 and 60.
  TempDir dir;
  std::vector<TPxReview> reviews;
  for (int i = 0; i < 200; ++i)
    reviews.push_back({1, 1, 1, 1, 1, "N-" + std::to_string(i), "Title " + std::to_string(i), "",
                       "", -1, "", "", ""});
  std::string path = WriteReviews(dir / "t.db", reviews);
  std::string bytes = FileBytes(path);
  // Reads from the copy taken before the patches, so the values below describe the file as it was
  // written.
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  // The block size is stored in units of 1024 bytes: a 16 means 16384. Block n starts at header +
  // (n - 1) * block.
  std::size_t header = u16(2), block = static_cast<unsigned char>(bytes[5]) * 1024u;
  ASSERT_EQ(u16(0x0C), 3u) << "the case needs three blocks";
  ASSERT_EQ(u16(0x0E), 1u);
  // Chain 3 -> 1 -> 2.
  PatchU16(path, 0x0E, 3);
  // Each block begins with the number of the next one, and 0 ends the chain. The header's own link
  // at 0x0E names the first block.
  PatchU16(path, header + 2 * block, 1);
  PatchU16(path, header, 2);
  PatchU16(path, header + block, 0);
  // A block spends 6 bytes on its own header, and a record takes 231: (16384 - 6) / 231 = 70.
  std::size_t perBlock = (block - 6) / 231;
  // Block 3 comes first, so reviews 140 to 199 lead, followed by 0 to 139 from blocks 1 and 2.
  std::vector<TPxReview> expected(reviews.begin() + 2 * static_cast<long>(perBlock), reviews.end());
  expected.insert(expected.end(), reviews.begin(),
                  reviews.begin() + 2 * static_cast<long>(perBlock));
  TParadoxTable t(path);
  ExpectReviews(t, expected);
}

// ---- code pages ---------------------------------------------------------------

std::string Iconv(const char *from, const std::string &bytes) {
  // The expected text comes from iconv, which is independent of the reader's own conversion
  // tables.
  iconv_t cd = iconv_open("UTF-8", from);
  // Four bytes per input byte is enough, since each byte of these code pages gives one character
  // and UTF-8 needs at most four bytes for it.
  std::string out(bytes.size() * 4, '\0');
  char *in = const_cast<char *>(bytes.data()), *o = out.data();
  std::size_t inLeft = bytes.size(), outLeft = out.size();
  std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // The marker matches no converted text, so a failed conversion makes the comparison fail instead
  // of passing on empty strings.
  if (r == static_cast<std::size_t>(-1)) return "(iconv failed)";
  out.resize(out.size() - outLeft);
  return out;
}

TEST(ParadoxTable, TextsConvertFromTheTablesCodePage) {
  // All 128 bytes from 0x80 to 0xFF. The counter is an int because a char could not step past 0xFF
  // to end the loop.
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  // Windows-1252 leaves these five bytes undefined and a strict converter may reject them, so they
  // are replaced here; the next test covers how the reader treats them.
  std::string defined1252 = high;
  for (char &c : defined1252)
    if (c == '\x81' || c == '\x8D' || c == '\x8F' || c == '\x90' || c == '\x9D') c = '?';
  struct TCase {
    const char *Name;
    // An override of 0 leaves the choice to the header. The last case has 850 in the header and
    // 1252 requested, so it fails if the request is ignored.
    int HeaderCodePage, Override;
    std::string Bytes; // of the memo; the title holds its first 60
    const char *Iconv;
  };
  const TCase cases[] = {
      {"437", 437, 0, high, "CP437"},
      {"850", 850, 0, high, "CP850"},
      {"1252", 1252, 0, defined1252, "CP1252"},
      {"850 read as 1252 by request", 850, 1252, defined1252, "CP1252"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    // At 128 bytes the memo is too long for the record and goes through the blob file, while the
    // 60-byte title fits its 64-byte field, so both ways of reading text are converted.
    TPxReview r{0, 0, 0, 0, 0, "X", c.Bytes.substr(0, 60), "", "", -1, "", c.Bytes, ""};
    std::string path = WriteReviews(dir / "t.db", {r}, {70, c.HeaderCodePage});
    TParadoxTable t(path, c.Override);
    EXPECT_EQ(t.CodePage(), c.Override ? c.Override : c.HeaderCodePage);
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(Text(t, "Comments"), Iconv(c.Iconv, c.Bytes));
    EXPECT_EQ(Text(t, "Title"), Iconv(c.Iconv, c.Bytes.substr(0, 60)));
  }
}

TEST(ParadoxTable, UndefinedWindowsBytesBecomeControlCharacters) {
  TempDir dir;
  TPxReview r{0, 0, 0, 0, 0, "X", "a\x81z\x9D", "", "", -1, "", "", ""};
  TParadoxTable t(WriteReviews(dir / "t.db", {r}, {70, 1252}));
  ASSERT_TRUE(t.Next());
  // The byte 0x81 becomes U+0081, which is C2 81 in UTF-8, so no byte is dropped or replaced by a
  // question mark.
  EXPECT_EQ(Text(t, "Title"), "a\xC2\x81z\xC2\x9D");
}

TEST(ParadoxTable, Version3TablesDefaultToCodePage437) {
  TempDir dir;
  // The byte 0x82 is an accented e in code page 437 but a low quotation mark in 1252, so the title
  // shows which page was used.
  TPxReview r{0, 0, 0, 0, 0, "X", "caf\x82", "", "", -1, "", "", ""};
  std::string path = WriteReviews(dir / "t.db", {r}, {50, 1252});
  // The file was written with code page 1252, but this edit removes the place that held it, and
  // the reader has to fall back to its default.
  MakeVersion3(path, 3);
  TParadoxTable t(path);
  EXPECT_EQ(t.CodePage(), 437);
  ASSERT_TRUE(t.Next());
  EXPECT_EQ(Text(t, "Title"), "caf\xC3\xA9");
}

// ---- damaged files ------------------------------------------------------------

// Where things are in a review table written by TPxWriter (version 7).
struct TLayout {
  // Turns block and record numbers into file offsets, so an edit can hit one chosen value. Blocks
  // count from 1, records within a block from 0.
  std::size_t Header, Block;
  std::size_t Record(int block, int index) const {
    return Header + static_cast<std::size_t>(block - 1) * Block + 6 +
           static_cast<std::size_t>(index) * 231;
  }
  // Record `n` (from 1) of a table whose blocks hold 70 records each.
  std::size_t RecordNo(int n) const { return Record((n - 1) / 70 + 1, (n - 1) % 70); }
  // Where the 10-byte blob reference of the Comments field starts.
  static constexpr std::size_t kCommentsRef = 64 + 16 + 10 + 64 + 32 + 8 + 7 + 10;
};

// Call this on the intact file: some edits change the header size it is computed from.
TLayout LayoutOf(const std::string &path) {
  std::string b = FileBytes(path);
  return {static_cast<std::size_t>(static_cast<unsigned char>(b[2]) |
                                   static_cast<unsigned char>(b[3]) << 8),
          static_cast<unsigned char>(b[5]) * 1024u};
}

// Two blocks of plain reviews plus the sample reviews with blobs at the end.
std::vector<TPxReview> ManyReviews() {
  // The sample reviews become records 101 to 104, and the messages and offsets in the damage cases
  // rely on that. With 70 records to a block, block 1 is full and block 2 holds 34.
  std::vector<TPxReview> reviews;
  for (int i = 0; i < 100; ++i)
    reviews.push_back({1, 1, 1, 1, 1, "N-" + std::to_string(i), "T", "", "", -1, "", "", ""});
  for (const TPxReview &r : SampleReviews()) reviews.push_back(r);
  return reviews;
}

// Fetches every value of every record, because damage in the blob file may come to light only when
// a value is read. Stops at the first error and returns its message, with a prefix naming the kind
// of exception.
std::string OpenAndReadAll(const std::string &path) {
  try {
    TParadoxTable t(path);
    while (t.Next())
      for (std::size_t i = 0; i < t.Fields().size(); ++i) t.Value(static_cast<int>(i));
  } catch (const EParadoxValueError &e) {
    return std::string("value: ") + e.what();
  } catch (const EParadoxError &e) {
    return std::string("file: ") + e.what();
  }
  return "read without complaint";
}

TEST(ParadoxTable, DamagedTablesAreRefusedWithAClearMessage) {
  using TEdit = std::function<void(const std::string &db, const std::string &mb, const TLayout &)>;
  // Each case damages a fresh copy in one place. Message holds only the part that identifies the
  // complaint, so the path in front of it does not matter.
  struct TCase {
    const char *Name;
    TEdit Edit;
    const char *Message; // a part of it, after "file: " or "value: "
  };
  const TCase cases[] = {
      {"empty file", [](auto &db, auto &, auto &) { fs::resize_file(db, 0); },
       "t.db': is too short to be a table (0 bytes)"},
      {"primary index", [](auto &db, auto &, auto &) { PatchByte(db, 4, 1); },
       "is a primary index, not a table"},
      {"unknown version", [](auto &db, auto &, auto &) { PatchByte(db, 0x39, 0x20); },
       "has the unknown version code 0x20; tables of versions 3.0 to 7 are read"},
      {"header larger than the file", [](auto &db, auto &, auto &) { PatchU16(db, 2, 0xF000); },
       "gives a header size of 61440 bytes, which does not fit the file"},
      {"record size that disagrees with the fields",
       [](auto &db, auto &, auto &) { PatchU16(db, 0, 230); },
       "gives a record size of 230 bytes, but its fields add up to 231"},
      {"more fields than the header holds",
       [](auto &db, auto &, auto &) { PatchU16(db, 0x21, 900); },
       "describes 900 fields, more than its header"},
      {"unknown field type", [](auto &db, auto &, auto &) { PatchByte(db, 0x78, 0x7F); },
       "gives field 'Title' the unknown type code 0x7F"},
      {"short integer of 3 bytes", [](auto &db, auto &, auto &) { PatchByte(db, 0x78 + 5, 3); },
       "gives field 'Level' (short integer) a size of 3 bytes"},
      {"encrypted", [](auto &db, auto &, auto &) { PatchU32(db, 0x5C, 0x1234); },
       "is protected by a password"},
      {"unsupported code page", [](auto &db, auto &, auto &) { PatchU16(db, 0x6A, 932); },
       "has the code page 932, which is not supported"},
      {"more records in the header than blocks can hold",
       [](auto &db, auto &, auto &) { PatchU32(db, 6, 100000); },
       "counts 100000 records, more than its"},
      {"header counts one record more", [](auto &db, auto &, auto &) { PatchU32(db, 6, 105); },
       "counts 105 records in its header, but its blocks hold 104"},
      {"header counts one record less", [](auto &db, auto &, auto &) { PatchU32(db, 6, 103); },
       "holds more records than the 103 its header counts"},
      {"looped block chain", [](auto &db, auto &, auto &l) { PatchU16(db, l.Header + l.Block, 1); },
       "has a block chain that loops: block 1 is reached a second time"},
      {"chain to a block past the count",
       [](auto &db, auto &, auto &l) { PatchU16(db, l.Header, 7); },
       "has a block chain that leads to block 7, but the header counts only 2 blocks"},
      {"block that claims too many records",
       [](auto &db, auto &, auto &l) { PatchU16(db, l.Header + 4, 231 * 100); },
       "has a damaged block 1: it claims 101 records, but a block holds at most 70"},
      {"block whose last offset is not a record's",
       [](auto &db, auto &, auto &l) { PatchU16(db, l.Header + 4, 5); },
       "is not a multiple of the record size 231"},
      {"truncated block", [](auto &db, auto &, auto &l) { fs::resize_file(db, l.Record(2, 10)); },
       "is truncated: the records of block 2 end at byte"},
      {"file ends before a block",
       [](auto &db, auto &, auto &l) { fs::resize_file(db, l.Header + l.Block); },
       "is truncated: block 2 starts at byte"},
      {"missing blob file", [](auto &, auto &mb, auto &) { fs::remove(mb); },
       "t.mb': is missing; the table's memo and graphic values are kept in it"},
      // Record 102 keeps its memo in a block of its own; record 101 its memo in
      // a shared block and its cover there too.
      {"blob reference past the blob file",
       [](auto &db, auto &, auto &l) {
         // The low byte of a reference is the slot, with 0xFF for a value in a block of its own;
         // the rest is the offset. 0x100000FF therefore points to 0x10000000, far past the end of
         // the file.
         PatchU32(db, l.RecordNo(102) + TLayout::kCommentsRef, 0x100000FF);
       },
       "t.mb': record 102, field 'Comments': its value at 0x10000000 lies outside the blob file "
       "(15959 bytes)"},
      {"blob reference into the header block",
       [](auto &db, auto &, auto &l) {
         // With only the low byte set, the offset is 0, where the blob file's header block lies.
         PatchU32(db, l.RecordNo(102) + TLayout::kCommentsRef, 0xFF);
       },
       "record 102, field 'Comments': its value is said to lie in the blob file's header block"},
      {"blob length that disagrees with the block",
       [](auto &db, auto &, auto &l) {
         // The length follows the 4-byte reference. The memo has 3000 letters plus " end", 3004
         // bytes, so 3005 is one too many.
         PatchU32(db, l.RecordNo(102) + TLayout::kCommentsRef + 4, 3005);
       },
       "holds 3004 bytes, but the record expects 3005"},
      {"truncated blob",
       [](auto &, auto &mb, auto &) { fs::resize_file(mb, fs::file_size(mb) - 3500); },
       "record 102, field 'Cover': its value at 0x3000 is truncated: it needs bytes up to 15959, "
       "but the blob file has 12459"},
      {"slot number past the shared block's 64",
       [](auto &db, auto &, auto &l) {
         // Only the low byte changes, so the offset still leads to the shared block at 0x1000 and
         // just the slot number is wrong.
         PatchByte(db, l.RecordNo(103) + TLayout::kCommentsRef, 200);
       },
       "record 103, field 'Comments': its value at 0x1000 names slot 200, but a shared block has "
       "64"},
      {"empty slot",
       [](auto &db, auto &, auto &l) { PatchByte(db, l.RecordNo(103) + TLayout::kCommentsRef, 0); },
       "names slot 0, which is empty"},
      {"slot pointing outside its block",
       [](auto &, auto &mb, auto &) { PatchByte(mb, 4096 + 12 + 63 * 5, 0xFF); },
       "has a slot that points outside its block"},
      // A picture is read only when it may be taken: a length over the limit
      // fails before its bytes are read (the blob file holds far fewer).
      {"picture over the limit",
       [](auto &db, auto &, auto &l) {
         // Cover keeps no bytes in the record, so its reference starts right after the 10 bytes of
         // the Comments reference, and its length 4 bytes later. 300000000 / 1048576 is the 286.1
         // MB in the message.
         PatchU32(db, l.RecordNo(102) + TLayout::kCommentsRef + 10 + 4, 300000000);
       },
       "record 102, field 'Cover': the picture is too big: it has 286.1 MB, more than the 256 MB "
       "a picture may have"},
      {"memo with a NUL inside",
       [](auto &, auto &mb, auto &) {
         // The memo is found by its own contents, so no offset has to be computed. Index 10 from
         // its start is the 11th byte, which the message counts from 1.
         std::string b = FileBytes(mb);
         PatchByte(mb, b.find(std::string(100, 'm')) + 10, 0);
       },
       "record 103, field 'Comments': the memo holds a NUL byte at position 11"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    std::string db = WriteReviews(dir / "t.db", ManyReviews());
    std::string mb = dir / "t.mb";
    TLayout layout = LayoutOf(db);
    // The offsets and expected numbers assume 70 records per block, which holds for this block
    // size. Another size would send the edits to the wrong bytes.
    ASSERT_EQ(layout.Block, 16384u);
    // Shows that the file reads without an error before the edit, so a complaint afterwards can
    // come only from the damage.
    ASSERT_EQ(OpenAndReadAll(db), "read without complaint");
    c.Edit(db, mb, layout);
    // The text after << is evaluated only on failure, where it shows the message actually given.
    EXPECT_NE(OpenAndReadAll(db).find(c.Message), std::string::npos) << OpenAndReadAll(db);
  }
}

// A damaged blob spoils only its record: the records after it still read.
TEST(ParadoxTable, ABadBlobLeavesTheNextRecordReadable) {
  TempDir dir;
  std::string db = WriteReviews(dir / "t.db", ManyReviews());
  TLayout l = LayoutOf(db);
  // The same damage as in the case of a reference past the blob file: it affects the Comments
  // value of record 102 alone.
  PatchU32(db, l.RecordNo(102) + TLayout::kCommentsRef, 0x100000FF);
  TParadoxTable t(db);
  int comments = FieldIndex(t, "Comments");
  std::vector<std::string> seen;
  while (t.Next()) {
    // The try block sits inside the loop, so a bad value is noted and reading goes on with the
    // next record.
    try {
      t.Value(comments);
      seen.push_back("ok");
    } catch (const EParadoxValueError &) {
      seen.push_back("bad " + std::to_string(t.RecNo()));
    }
  }
  // All 104 records must have been visited. Positions count from 0, so record 102 is seen[101].
  ASSERT_EQ(seen.size(), 104u);
  EXPECT_EQ(seen[101], "bad 102");
  // Record 103 keeps its memo in the blob file too, so this also shows that the blob file is still
  // readable after the error.
  EXPECT_EQ(seen[102], "ok");
}

} // namespace
