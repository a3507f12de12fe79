// The automation object model's own pieces: identifiers, strings, text
// conversion, version information in ELF files, the registry's checks and the
// loader's refusals.
#include "BStr.h"
#include "Interfaces.h"
#include "Loader.h"
#include "Registry.h"
#include "TypeLib.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace lp;

// Each test calls the library directly and compares results with literal values, many of them
// through tables of rows whose note names the failing case. The version block below becomes part
// of this test program, which the version test then reads back through /proc/self/exe. The
// registry tests work on a directory of their own, set up afresh for each test: they write text
// records into its progid and clsid folders, or let RegisterTypeLib write them from the descriptor
// tables, then look names up and try to create objects.
AUTOMATION_VERSION_INFO("language=0x0409\n"
                        "charset=1200\n"
                        "fileversion=1.2.3.4\n"
                        "productversion=5.6.7.65535\n"
                        "string:ProductName=Test host\n"
                        "string:Empty=\n");

namespace {

namespace fs = std::filesystem;

TEST(Guid, ParsesOnlyTheCanonicalForm) {
  // The last two groups of the text fill the eight trailing bytes in written order: 0123 gives
  // 0x01, 0x23 and 456789ABCDEF gives the other six.
  const GUID expected{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  for (const char *text :
       {"{12345678-9ABC-DEF0-0123-456789ABCDEF}", "12345678-9abc-def0-0123-456789abcdef",
        "{12345678-9aBc-DeF0-0123-456789AbCdEf}"}) {
    GUID g{};
    EXPECT_TRUE(ParseGuid(text, &g)) << text;
    EXPECT_EQ(g, expected) << text;
  }
  // Braces come as a pair or not at all, and nothing may stand before or after the text. The path
  // in the last row has 36 characters, as many as the form without braces, so a length check alone
  // would let it through.
  for (const char *text :
       {"", "{}", "{12345678-9ABC-DEF0-0123-456789ABCDEF", "12345678-9ABC-DEF0-0123-456789ABCDEF}",
        "{12345678-9ABC-DEF0-0123-456789ABCDEG}", "{12345678+9ABC-DEF0-0123-456789ABCDEF}",
        "{12345678-9ABC-DEF0-0123-456789ABCDEF}x", "{ 2345678-9ABC-DEF0-0123-456789ABCDEF}",
        "../../../../../../../../etc/passwd00"}) {
    // Starts from a filled value, so that a parse that writes some fields before it fails shows up
    // below.
    GUID g = expected;
    EXPECT_FALSE(ParseGuid(text, &g)) << text;
    EXPECT_EQ(g, expected) << "changed by a failed parse: " << text;
  }
  EXPECT_EQ(FormatGuid(expected), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  GUID back{};
  ASSERT_TRUE(ParseGuid(FormatGuid(IID_IDispatch), &back));
  EXPECT_EQ(back, IID_IDispatch);
}

TEST(BStr, KeepsLengthAndEmbeddedNuls) {
  const char16_t text[] = u"a\0b";
  // The length is passed because a scan for the terminator would stop at the embedded NUL and find
  // 1 character, not 3.
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(BStrView(s), std::u16string_view(text, 3));
  EXPECT_EQ(s[3], u'\0') << "terminated after the last character";
  // Replacing a string with a piece of itself.
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 2, 1));
  // The source pointed into the string being replaced, so its character must be read before the
  // old storage is given up or overwritten.
  EXPECT_EQ(BStrView(s), u"b");
  SysFreeString(s);

  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_TRUE(BStrView(nullptr).empty());
  SysFreeString(nullptr);
  // A null source gives an allocated empty string, not null, so it is freed like the others.
  BSTR empty = SysAllocString(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  // That many two-byte characters take 0xFFFFFFFE bytes; a two-byte terminator brings the total to
  // 0x100000000, which no longer fits in 32 bits. The call has to fail rather than wrap round to a
  // small allocation.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr) << "length beyond the prefix";
  EXPECT_FALSE(SysReAllocStringLen(nullptr, u"x", 1));

  TBStr owner(u"text");
  TBStr moved(std::move(owner));
  // The source must let go of the string, or two owners would hold the same one.
  EXPECT_EQ(owner.Get(), nullptr);
  EXPECT_EQ(moved.View(), u"text");
}

// The texts are string objects, not pointers, so that a row can hold a NUL in the middle.
struct TUtf8Row {
  const char *Note;
  std::string Utf8;
  std::u16string Utf16;
};

TEST(Utf8, ConvertsValidTextBothWays) {
  // The last row joins the first and last code points of the encoded lengths: U+007F ends one
  // byte, U+0080 to U+07FF take two, U+0800 to U+FFFF three, and U+10000 starts four. From there
  // on UTF-16 needs a surrogate pair.
  const TUtf8Row rows[] = {
      {"empty", "", u""},
      {"ASCII with NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
       u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000"},
  };
  for (const TUtf8Row &row : rows) {
    std::u16string out;
    EXPECT_TRUE(Utf8ToUtf16(row.Utf8, &out)) << row.Note;
    EXPECT_EQ(out, row.Utf16) << row.Note;
    EXPECT_EQ(Utf16ToUtf8(row.Utf16), row.Utf8) << row.Note;
    std::string appended = "kept:";
    AppendUtf8(row.Utf16, appended);
    EXPECT_EQ(appended, "kept:" + row.Utf8) << row.Note;
  }
}

TEST(Utf8, LoneSurrogatesBecomeTheReplacementCharacter) {
  // EF BF BD is U+FFFD in UTF-8. Each lone half gives one of them, so a reversed pair gives two,
  // and the character after a lone half must survive. That character is x because a hex digit
  // there would become part of the escape before it.
  const TUtf8Row rows[] = {
      {"high at the end", "a\xEF\xBF\xBD", u"a\xD83D"},
      {"high before ASCII", "\xEF\xBF\xBDx", u"\xD83Dx"},
      {"low alone", "\xEF\xBF\xBDx", u"\xDE00x"},
      {"pair reversed", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
  };
  for (const TUtf8Row &row : rows) EXPECT_EQ(Utf16ToUtf8(row.Utf16), row.Utf8) << row.Note;
}

TEST(Utf8, RejectsInvalidSequences) {
  // In order: a continuation byte alone, a lead byte cut off, a lead byte before a plain
  // character, "/" in overlong forms of two and three bytes, the surrogate U+D800, U+110000 just
  // past the highest code point, a five-byte form, a byte UTF-8 never uses, and good text with a
  // cut-off end.
  for (const char *bad : {"\x80", "\xC3", "\xC3\x28", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xFF", "ok\xE2\x82"}) {
    std::u16string out;
    EXPECT_FALSE(Utf8ToUtf16(bad, &out)) << "bytes: " << ::testing::PrintToString(std::string(bad));
  }
}

TEST(VersionInfo, ReadsTheBlockFromAnElfFileWithoutRunningIt) {
  TVersionInfo info;
  std::string why;
  // On Linux this path leads to the running program's own file, so the values expected below must
  // match the block at the top.
  ASSERT_TRUE(ReadVersionInfo("/proc/self/exe", &info, &why)) << why;
  EXPECT_EQ(info.Language, 0x0409);
  EXPECT_EQ(info.FileVersion, (std::array<uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(info.ProductVersion, (std::array<uint16_t, 4>{5, 6, 7, 65535}));
  // A key with an empty value is found and differs from an absent key, for which Find gives null;
  // the next line needs the pointer.
  ASSERT_NE(info.Find("Empty"), nullptr);
  EXPECT_EQ(*info.Find("Empty"), "");
  EXPECT_EQ(*info.Find("ProductName"), "Test host");
  EXPECT_NE(FormatVersionInfo(info).find("ProductName: Test host\n"), std::string::npos);
}

TEST(VersionInfo, RejectsFilesWithoutIt) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("automation-version-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ifstream self("/proc/self/exe", std::ios::binary);
  // Enough for the whole ELF header (64 bytes in the 64-bit format), but not for the tables near
  // the end of the file that it refers to.
  std::string head(200, '\0');
  self.read(head.data(), static_cast<std::streamsize>(head.size()));
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(dir / "truncated", std::ios::binary) << head;
  std::ofstream(dir / "text") << "not an ELF file\n";
  Dl_info libc{};
  // Finds the file strlen was loaded from: a complete ELF file, but one without a version block.
  // dladdr returns 0 on failure.
  ASSERT_NE(::dladdr(reinterpret_cast<void *>(&::strlen), &libc), 0);
  for (std::string path : {(dir / "truncated").string(), (dir / "text").string(),
                           (dir / "missing").string(), dir.string(), std::string(libc.dli_fname)}) {
    TVersionInfo info;
    std::string why;
    EXPECT_FALSE(ReadVersionInfo(path, &info, &why)) << path;
    EXPECT_FALSE(why.empty()) << path;
  }
  fs::remove_all(dir);
}

TEST(VersionInfo, RejectsMalformedBlocks) {
  const std::string good =
      "language=0x0409\ncharset=1200\nfileversion=1.0.0.0\nproductversion=1.0.0.0\n";
  // The first three rows add one bad line each: no "=", an unknown key, a string name used twice.
  // The others lack required lines, or have a language one past 16 bits (0x10000), a version of
  // three parts, or a part above 65535.
  for (const std::string &block : std::vector<std::string>{
           good + "nonsense\n", good + "colour=blue\n", good + "string:A=1\nstring:A=2\n",
           std::string("charset=1200\n"),
           "language=0x10000\ncharset=1\nfileversion=1.0.0.0\nproductversion=1.0.0.0",
           "language=0x0409\ncharset=1\nfileversion=1.0.0\nproductversion=1.0.0.0",
           "language=0x0409\ncharset=1\nfileversion=1.0.0.70000\nproductversion=1.0.0.0"}) {
    TVersionInfo info;
    std::string why;
    EXPECT_FALSE(ParseVersionInfo(block, &info, &why)) << block;
  }
}

TEST(Registry, AcceptsOnlyPlainProgIds) {
  for (const char *good : {"fieldhub.routines", "a", "A1_b.c2", "x.y.z"})
    EXPECT_TRUE(IsValidProgId(good)) << good;
  // A name starts with a letter, and its dots stand between non-empty parts. It also serves as a
  // file name in the registry directory, so slashes would lead elsewhere. The rows are string
  // objects so that the last one keeps its NUL.
  for (std::string bad : {std::string(), std::string("1abc"), std::string(".a"), std::string("a."),
                          std::string("a..b"), std::string("../x"), std::string("a/b"),
                          std::string("a b"), std::string("a\nb"), std::string("_a"),
                          std::string("a-b"), std::string(129, 'a'), std::string("a\0b", 3)})
    EXPECT_FALSE(IsValidProgId(bad)) << ::testing::PrintToString(bad);
  // 128 characters is the longest name accepted; the list above has 129 refused.
  EXPECT_TRUE(IsValidProgId(std::string(128, 'a')));
}

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("automation-registry-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left behind.
    fs::remove_all(FDir);
    fs::create_directories(FDir / "progid");
    fs::create_directories(FDir / "clsid");
    ::setenv("AUTOMATION_REGISTRY", FDir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(FDir); }
  // Replaces the whole record and closes it before returning, so a lookup can follow at once.
  // Binary mode keeps line breaks as given.
  void Write(const fs::path &relative, const std::string &text) {
    std::ofstream(FDir / relative, std::ios::binary) << text;
  }

  fs::path FDir;
};

// Must spell the same id as kClass.Clsid below, since the tests use this text as the name of that
// class's record.
constexpr const char *kClsid = "{11111111-2222-3333-4444-555555555555}";

// An empty record text means that the file is not written at all.
struct TRecordRow {
  const char *Note;
  std::string ProgIdRecord;
  std::string ClassRecord;
  HRESULT Result;
};

TEST_F(RegistryTest, LookupChecksEveryRecord) {
  const std::string progid = std::string("clsid=") + kClsid + "\n";
  const std::string typelib = "typelib={11111111-2222-3333-4444-666666666666}\n";
  // An absent record gives REGDB_E_CLASSNOTREG, a damaged or inconsistent one E_FAIL. The class
  // record must name the progid that led to it: t.x leading to a record with progid=t.y is
  // refused.
  const TRecordRow rows[] = {
      {"well-formed", progid, "progid=t.x\nclass=x\nlibrary=/lib/x.so\n" + typelib, S_OK},
      {"no progid record", "", "", REGDB_E_CLASSNOTREG},
      {"class not registered", progid, "", REGDB_E_CLASSNOTREG},
      {"bad class id", "clsid={zz}\n", "", E_FAIL},
      {"relative library", progid, "progid=t.x\nlibrary=x.so\n" + typelib, E_FAIL},
      {"library with a line break", progid, "progid=t.x\nlibrary=/lib/x\r.so\n" + typelib, E_FAIL},
      {"record of another progid", progid, "progid=t.y\nlibrary=/lib/x.so\n" + typelib, E_FAIL},
      {"duplicate key", progid, "progid=t.x\nlibrary=/a.so\nlibrary=/b.so\n" + typelib, E_FAIL},
      {"line without =", progid, "progid=t.x\nlibrary=/a.so\n" + typelib + "junk\n", E_FAIL},
      {"oversized record", progid + std::string(20000, '#'), "", E_FAIL},
  };
  for (const TRecordRow &row : rows) {
    // Removes the previous row's files, which would otherwise answer for a row that writes none.
    // Removing a file that does not exist is no error.
    fs::remove(FDir / "progid" / "t.x");
    fs::remove(FDir / "clsid" / kClsid);
    if (!row.ProgIdRecord.empty()) Write(fs::path("progid") / "t.x", row.ProgIdRecord);
    if (!row.ClassRecord.empty()) Write(fs::path("clsid") / kClsid, row.ClassRecord);
    TClassRegistration reg;
    std::string why;
    EXPECT_EQ(LookupProgId("t.x", &reg, &why), row.Result) << row.Note << ": " << why;
    if (row.Result == S_OK) {
      EXPECT_EQ(reg.LibraryPath, "/lib/x.so") << row.Note;
    }
  }
  TClassRegistration reg;
  // Joined to the progid folder, this name would reach into the clsid folder; it is refused as
  // malformed, not reported as unregistered. The reason pointer may be null.
  EXPECT_EQ(LookupProgId("../clsid/x", &reg, nullptr), CO_E_CLASSSTRING);
}

// Holds one method in spite of its name; standard C++ has no arrays of length zero.
constexpr TMethodDesc kNoMethods[1] = {{"Nothing", 1, INVOKE_FUNC, {}}};
const TInterfaceDesc kInterface{"_x", GUID{1, 2, 3, {4}}, 1, 0, TYPEFLAG_FDUAL, kNoMethods};
const TClassDesc kClass{
    "x",
    GUID{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}},
    1,
    0,
    TYPEFLAG_FCANCREATE,
    &kInterface,
    "t.x"};
const TInterfaceDesc *const kInterfaces[] = {&kInterface};
const TClassDesc *const kClasses[] = {&kClass};
const TTypeLibDesc kTypeLib{"t",     GUID{7, 7, 7, {7}}, 1,       0, 0x0409, SYS_WIN32, nullptr,
                            nullptr, kInterfaces,        kClasses};

TEST_F(RegistryTest, RegisterAndUnregisterRoundTrip) {
  std::string why;
  ASSERT_EQ(RegisterTypeLib(kTypeLib, "/proc/self/exe", &why), S_OK) << why;
  TClassRegistration reg;
  ASSERT_EQ(LookupProgId("t.x", &reg, &why), S_OK) << why;
  EXPECT_EQ(reg.Clsid, kClass.Clsid);
  // The link is resolved before it is stored, because /proc/self/exe would mean a different file
  // in every process that read the record.
  EXPECT_EQ(reg.LibraryPath, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(reg.ClassName, "x");

  // The loader opens the registered file, which here serves no class.
  void *object = nullptr;
  // The result is the one for a file that cannot be found, not the CO_E_ERRORINDLL that a library
  // without entry points gives.
  EXPECT_EQ(CreateObjectByProgId("t.x", IID_IDispatch, &object, &why), CO_E_DLLNOTFOUND) << why;

  // A newer server took the name: unregistering the old one leaves it.
  Write(fs::path("progid") / "t.x", "clsid={99999999-2222-3333-4444-555555555555}\n");
  ASSERT_EQ(UnregisterTypeLib(kTypeLib, &why), S_OK) << why;
  // The progid record now names class 99999999-..., not the one being removed, so it stays, while
  // the old class's own record goes.
  EXPECT_TRUE(fs::exists(FDir / "progid" / "t.x"));
  EXPECT_FALSE(fs::exists(FDir / "clsid" / kClsid));
  EXPECT_EQ(UnregisterTypeLib(kTypeLib, &why), S_OK) << "nothing left to remove";
}

TEST_F(RegistryTest, LoaderRefusesWhatItCannotUse) {
  Dl_info libc{};
  ASSERT_NE(::dladdr(reinterpret_cast<void *>(&::strlen), &libc), 0);
  // Shared by both rows; only the class record, and with it the library path, changes.
  Write(fs::path("progid") / "t.x", std::string("clsid=") + kClsid + "\n");
  struct TRow {
    const char *Note;
    std::string Library;
    HRESULT Result;
  };
  // canonical gives an absolute path, which the lookup insists on, so the second row gets as far
  // as the loader.
  const TRow rows[] = {
      {"missing file", "/nonexistent/libnothing.so", CO_E_DLLNOTFOUND},
      {"library without entry points", fs::canonical(libc.dli_fname).string(), CO_E_ERRORINDLL},
  };
  for (const TRow &row : rows) {
    Write(fs::path("clsid") / kClsid, "progid=t.x\nlibrary=" + row.Library +
                                          "\ntypelib={11111111-2222-3333-4444-666666666666}\n");
    // A non-null start value shows that a failed call sets the pointer to null itself.
    void *object = reinterpret_cast<void *>(1);
    std::string why;
    EXPECT_EQ(CreateObjectByProgId("t.x", IID_IDispatch, &object, &why), row.Result) << row.Note;
    EXPECT_EQ(object, nullptr) << row.Note;
    EXPECT_FALSE(why.empty()) << row.Note;
  }
  std::string why;
  void *object = nullptr;
  EXPECT_EQ(CreateObjectByProgId("not.registered", IID_IDispatch, &object, &why),
            REGDB_E_CLASSNOTREG);
  // A malformed name has its own result, apart from the well-formed but unknown name above.
  EXPECT_EQ(CreateObjectByProgId("a/../../b", IID_IDispatch, &object, &why), CO_E_CLASSSTRING);
  EXPECT_EQ(CallRegistrationEntry("/nonexistent/lib.so", false, &why), CO_E_DLLNOTFOUND);
}

} // namespace
