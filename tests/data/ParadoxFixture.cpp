/*
 * Builds table and blob files through pxlib in memory, saves them to disk, and then lets tests
 * alter single bytes of the result. A writer opens its streams and describes the fields on
 * construction, takes records one at a time, and puts nothing on disk until it is closed, so
 * patches and layout rewrites come after closing. The review helpers supply a field list and
 * matching cells, which must keep the same order because cells are paired with fields by position.
 * Failures surface as std::runtime_error, with pxlib's collected messages added where pxlib was
 * the cause.
 */
#include "ParadoxFixture.h"

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

// pxlib seeks and reads back around every value it writes (half a thousand
// system calls a record), so the files are built in memory streams and written
// out at the end: 100,000 reviews take seconds instead of minutes.
class TMemoryFile {
public:
  // The buffer stays uninitialised, so untouched capacity costs no memory.
  explicit TMemoryFile(std::size_t capacity) : FBuffer(new char[capacity]), FCapacity(capacity) {
    // The stream writes into FBuffer and cannot grow past FCapacity; "w+" starts it empty, so its
    // end position later tells how much was written.
    FFile = fmemopen(FBuffer.get(), FCapacity, "w+");
    if (!FFile) throw std::runtime_error("cannot make a memory stream");
  }
  ~TMemoryFile() {
    // Runs before FBuffer is released, which matters because fclose may still flush pending bytes
    // into the buffer.
    if (FFile) std::fclose(FFile);
  }
  FILE *File() const { return FFile; }
  void SaveAs(const std::string &path) {
    // The bytes are taken straight from FBuffer below, so whatever stdio still holds back must
    // reach it first.
    std::fflush(FFile);
    std::fseek(FFile, 0, SEEK_END);
    long size = std::ftell(FFile);
    // A completely full stream is refused too, since it cannot be told from one whose last writes
    // were cut off.
    if (size < 0 || static_cast<std::size_t>(size) >= FCapacity)
      throw std::runtime_error("the fixture outgrew its memory stream");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(FBuffer.get(), size);
    if (!out) throw std::runtime_error("cannot write " + path);
  }

private:
  std::unique_ptr<char[]> FBuffer;
  std::size_t FCapacity;
  FILE *FFile = nullptr;
};

// Lives on the heap at a fixed address because pxlib is given a pointer to Errors. Mb stays null
// when no field keeps blobs.
struct TPxWriter::TImpl {
  pxdoc_t *Doc = nullptr;
  std::vector<TPxField> Fields;
  TPxOptions Options;
  int RecordSize = 0;
  std::string Errors;
  std::string DbPath, MbPath;
  std::unique_ptr<TMemoryFile> Db, Mb;
};

namespace {

void CollectError(pxdoc_t *, int level, const char *message, void *data) {
  // Warnings are dropped; messages of other levels are joined with "; " for the exception text.
  if (level == PX_Warning) return;
  auto *errors = static_cast<std::string *>(data);
  *errors += (errors->empty() ? "" : "; ") + std::string(message);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void Patch(const std::string &path, std::uint64_t offset, const void *bytes, std::size_t n) {
  // Opening for both reading and writing keeps the existing contents and does not create a missing
  // file. A failed open makes the later calls do nothing, and the check at the end reports it.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(static_cast<const char *>(bytes), static_cast<std::streamsize>(n));
  if (!f) throw std::runtime_error("cannot patch " + path);
}

} // namespace

TPxWriter::TPxWriter(const std::string &dbPath, std::vector<TPxField> fields, TPxOptions options)
    : FImpl(new TImpl) {
  FImpl->Fields = std::move(fields);
  FImpl->Options = options;
  FImpl->Doc = PX_new3(CollectError, nullptr, nullptr, nullptr, &FImpl->Errors);
  pxdoc_t *doc = FImpl->Doc;
  auto n = static_cast<int>(FImpl->Fields.size());
  // pxlib frees the field list with the document.
  auto *px = static_cast<pxfield_t *>(doc->malloc(doc, n * sizeof(pxfield_t), "fields"));
  bool blobs = false;
  for (int i = 0; i < n; ++i) {
    const TPxField &f = FImpl->Fields[static_cast<std::size_t>(i)];
    px[i].px_fname = PX_strdup(doc, f.Name.c_str());
    px[i].px_ftype = static_cast<char>(f.Type);
    px[i].px_flen = f.Size;
    px[i].px_fdc = 0;
    FImpl->RecordSize += f.Size;
    blobs = blobs || f.Type == pfMemo || f.Type == pfGraphic;
  }
  // Throwing from a constructor skips the destructor, so everything is freed here. The message is
  // built first because Errors dies with FImpl.
  auto fail = [&](const char *what) {
    std::string message = std::string(what) + ": " + FImpl->Errors;
    PX_delete(doc);
    delete FImpl;
    throw std::runtime_error(message);
  };
  FImpl->DbPath = dbPath;
  FImpl->Db = std::make_unique<TMemoryFile>(options.Capacity);
  if (PX_create_fp(doc, px, n, FImpl->Db->File(), pxfFileTypNonIndexDB) < 0)
    fail("pxlib cannot create the table");
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is used.
  // "/tmp/t.db" becomes "t.db", and the table name is then "t".
  std::string base = dbPath.substr(dbPath.rfind('/') + 1);
  PX_set_parameter(doc, "tablename", base.substr(0, base.find('.')).c_str());
  doc->px_head->px_fileversion = options.Version;
  if (PX_set_value(doc, "codepage", static_cast<float>(options.CodePage)) < 0)
    fail("pxlib cannot set the code page");
  if (blobs) {
    // Cuts the last three characters, so `dbPath` must end in a dot and two letters: "REVIEWS.DB"
    // gives "REVIEWS.mb".
    FImpl->MbPath = dbPath.substr(0, dbPath.size() - 3) + ".mb";
    FImpl->Mb = std::make_unique<TMemoryFile>(options.Capacity);
    if (PX_set_blob_fp(doc, FImpl->Mb->File()) < 0) fail("pxlib cannot create the blob file");
  }
}

TPxWriter::~TPxWriter() {
  try {
    // After an explicit Close FImpl is null and nothing is left to do. Exceptions stop here
    // because one leaving a destructor would end the program.
    if (FImpl) Close();
  } catch (...) {
  }
}

void TPxWriter::Add(const std::vector<TPxCell> &cells) {
  pxdoc_t *doc = FImpl->Doc;
  if (cells.size() != FImpl->Fields.size()) throw std::runtime_error("wrong number of values");
  // Starting from zeros lets a skipped blob field count as empty. `p` then walks the record by
  // each field's declared size.
  std::vector<char> record(static_cast<std::size_t>(FImpl->RecordSize), '\0');
  char *p = record.data();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TPxField &f = FImpl->Fields[i];
    const TPxCell &c = cells[i];
    bool null = c.Kind == TPxCell::ckNull;
    switch (f.Type) {
    case pfAlpha: {
      // The cell is const; the local copy provides a writable pointer for pxlib.
      std::string text = c.Bytes;
      PX_put_data_alpha(doc, p, f.Size, null ? nullptr : text.data());
      break;
    }
    case pfShort:
      // In the numeric cases a length of 0 tells pxlib to store an empty value, which keeps empty
      // apart from the number 0.
      PX_put_data_short(doc, p, null ? 0 : 2, static_cast<short>(c.Integer));
      break;
    case pfLong:
      PX_put_data_long(doc, p, null ? 0 : 4, static_cast<int>(c.Integer));
      break;
    case pfCurrency:
    case pfNumber:
      PX_put_data_double(doc, p, null ? 0 : 8,
                         c.Kind == TPxCell::ckInteger ? static_cast<double>(c.Integer) : c.Float);
      break;
    case pfMemo:
    case pfGraphic: {
      std::string bytes = c.Bytes;
      // An empty picture gets no header, or it would turn into a value of 8 bytes. The last four
      // bytes are the length in little-endian order: 300 bytes give 2C 01 00 00.
      if (f.Type == pfGraphic && FImpl->Options.PictureHeader && !bytes.empty()) {
        auto size = static_cast<std::uint32_t>(bytes.size());
        const char head[8] = {1,
                              0,
                              0,
                              1,
                              static_cast<char>(size),
                              static_cast<char>(size >> 8),
                              static_cast<char>(size >> 16),
                              static_cast<char>(size >> 24)};
        bytes.insert(0, head, 8);
      }
      if (bytes.empty()) break; // all zero: empty
      if (PX_put_data_blob(doc, p, f.Size, bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw std::runtime_error("pxlib cannot store a blob: " + FImpl->Errors);
      break;
    }
    default:
      if (!null) throw std::runtime_error("the fixture writer stores only empty values there");
    }
    p += f.Size;
  }
  if (PX_put_record(doc, record.data()) < 0)
    throw std::runtime_error("pxlib cannot add a record: " + FImpl->Errors);
}

void TPxWriter::Close() {
  TImpl *d = FImpl;
  // Cleared first, so the destructor does not try again when saving throws. It also means that
  // neither Add nor Close may be called afterwards.
  FImpl = nullptr;
  // pxlib has to finish with the streams before they are saved, and they are destroyed only with
  // `d`.
  PX_close(d->Doc);
  PX_delete(d->Doc);
  try {
    d->Db->SaveAs(d->DbPath);
    if (d->Mb) d->Mb->SaveAs(d->MbPath);
  } catch (...) {
    delete d;
    throw;
  }
  delete d;
}

// The sizes add up to a record of 231 bytes. The table tests compute byte offsets from this order
// and these sizes, so a change here has to be carried over there.
std::vector<TPxField> LegacyReviewFields() {
  return {{"Title", pfAlpha, 64},
          {"ISBN", pfAlpha, 16},
          {"Level", pfShort, 2},
          {"TechnicalContentsQuality", pfShort, 2},
          {"QualityOfWriting", pfShort, 2},
          {"ValueForMoney", pfShort, 2},
          {"OverallAssessment", pfShort, 2},
          {"Author", pfAlpha, 64},
          {"Publisher", pfAlpha, 32},
          {"Price", pfCurrency, 8},
          {"Code", pfAlpha, 7},
          {"Comments", pfMemo, 20},
          {"Cover", pfGraphic, 10}};
}

std::vector<TPxCell> LegacyReviewCells(const TPxReview &r) {
  // Zero marks an empty rating, while for the price only a negative number does: a price of 0 is
  // stored as a real 0.
  auto small = [](int v) { return v ? PxInt(v) : PxNull(); };
  auto text = [](const std::string &v) { return v.empty() ? PxNull() : PxText(v); };
  return {text(r.Title),     text(r.ISBN),
          small(r.Level),    small(r.Technical),
          small(r.Writing),  small(r.Value),
          small(r.Overall),  text(r.Author),
          text(r.Publisher), r.Price < 0 ? PxNull() : PxNum(r.Price),
          text(r.Code),      text(r.Comments),
          text(r.Cover)};
}

void MakeVersion3(const std::string &dbPath, int versionByte) {
  std::string bytes = ReadFile(dbPath);
  // The header size is a little-endian 16-bit number: bytes 00 08 mean 2048. In that case 1928
  // bytes move to 0x58 and the last 32, from 2016 to 2047, are cleared.
  auto headerSize = static_cast<std::size_t>(static_cast<unsigned char>(bytes[2]) |
                                             static_cast<unsigned char>(bytes[3]) << 8);
  // Everything after the extension moves up by its 32 bytes; the header keeps
  // its size, so the data blocks stay where they are.
  std::string rest = bytes.substr(0x78, headerSize - 0x78);
  bytes.replace(0x58, rest.size(), rest);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(0x58 + rest.size()),
            bytes.begin() + static_cast<std::ptrdiff_t>(headerSize), '\0');
  // Offset 0x39 lies before the moved part, so its position is the same in both layouts.
  bytes[0x39] = static_cast<char>(versionByte);
  WriteFile(dbPath, bytes);
}

void PatchByte(const std::string &path, std::uint64_t offset, std::uint8_t value) {
  Patch(path, offset, &value, 1);
}
void PatchU16(const std::string &path, std::uint64_t offset, std::uint16_t value) {
  // Splitting by shifts gives the same file order on any host: 0x1234 is written as 34 12.
  unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
  Patch(path, offset, b, 2);
}
void PatchU32(const std::string &path, std::uint64_t offset, std::uint32_t value) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
  Patch(path, offset, b, 4);
}

std::string MakeBmp(int width, int height, std::uint8_t seed) {
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 2 needs 6 and takes 8, a width of
  // 40 needs exactly 120. The padding stays zero.
  int row = (width * 3 + 3) / 4 * 4;
  std::uint32_t pixels = static_cast<std::uint32_t>(row * height);
  std::uint32_t size = 54 + pixels;
  std::string b(size, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // Pixels start after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;  // planes
  b[28] = 24; // bits per pixel
  put32(34, pixels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      // The colours depend on position and seed, so misplaced bytes show up in a comparison. Sums
      // wrap to one byte; with seed 7 the pixel at x = 1, y = 0 is 8, 21, 1.
      b[at] = static_cast<char>(seed + x);
      b[at + 1] = static_cast<char>(seed * 3 + y);
      b[at + 2] = static_cast<char>(x ^ y);
    }
  return b;
}
