// The real libfieldhub.so as a host meets it: registration into a private
// registry directory, creation by programmatic identifier, calls by name,
// DllCanUnloadNow, the exported names and the version information read from
// the file.
#include "EntryPoints.h"
#include "ExpectedPage.h"
#include "Interfaces.h"
#include "Loader.h"
#include "Registry.h"
#include "TestText.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace lp;

namespace {

namespace fs = std::filesystem;

// An unreadable or missing file gives an empty string instead of an error, so a record that was
// not written shows up as a failed comparison in the test.
std::string ReadAll(const fs::path &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Points the registry at a directory of this process through the environment, so registering here
// leaves a real registry alone and test processes running side by side do not share records.
class LibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("fieldhub-registry-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; remove_all accepts a path
    // that does not exist.
    fs::remove_all(FDir);
    ::setenv("AUTOMATION_REGISTRY", FDir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(FDir); }

  fs::path FDir;
};

// One long scenario, since each stage needs the one before: register, read the records, create,
// call, release, unregister. A failed ASSERT ends it where the later stages would have nothing to
// work on.
TEST_F(LibraryTest, RegistersCreatesCallsAndUnregisters) {
  std::string why;
  ASSERT_EQ(CallRegistrationEntry(FIELDHUB_LIBRARY, false, &why), S_OK) << why;

  std::string progidRecord = ReadAll(FDir / "progid" / "fieldhub.routines");
  EXPECT_EQ(progidRecord, "clsid={F08DBD16-767F-4672-80F2-878D51D5FAF6}\n");
  std::string classRecord = ReadAll(FDir / "clsid" / "{F08DBD16-767F-4672-80F2-878D51D5FAF6}");
  // The record must hold the resolved path: canonical makes it absolute and follows symbolic
  // links, whatever form FIELDHUB_LIBRARY has.
  EXPECT_NE(classRecord.find("library=" + fs::canonical(FIELDHUB_LIBRARY).string() + "\n"),
            std::string::npos)
      << classRecord;
  std::string typeLib = ReadAll(FDir / "typelib" / "{EAE9FD40-8726-400E-B29C-0B98BE26B6F3}");
  for (const char *line :
       {"library fieldhub {EAE9FD40-8726-400E-B29C-0B98BE26B6F3} 1.0 lcid=0x0409 syskind=1",
        "interface _routines {F7976428-2C69-4CA5-8F68-1A8A82C46CE6} 1.0 "
        "flags=hidden,dual,nonextensible,oleautomation",
        "method CreateStdResponse dispid=0x6003001C", "method DoGet dispid=0x60030020",
        "method DoPost dispid=0x60030024", "method SimpleCall dispid=0x60030028",
        "method SQLStatement dispid=0x6003002C",
        "class routines {F08DBD16-767F-4672-80F2-878D51D5FAF6} 1.0 flags=cancreate "
        "default=_routines progid=fieldhub.routines"})
    EXPECT_NE(typeLib.find(line), std::string::npos) << line << "\nin:\n" << typeLib;

  IDispatch *object = nullptr;
  ASSERT_EQ(CreateObjectByProgId("fieldhub.routines", IID_IDispatch,
                                 reinterpret_cast<void **>(&object), &why),
            S_OK)
      << why;
  // RTLD_NOLOAD gives a handle only when the library is already in the process. It therefore
  // proves that the creation above loaded it, and canUnload asks the same copy that counts the
  // live object.
  void *library = ::dlopen(FIELDHUB_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto canUnload = reinterpret_cast<TDllCanUnloadNow>(::dlsym(library, kDllCanUnloadNowName));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);

  TBStr request(u"name=John+Smith&age=42"), response;
  BSTR *args[] = {&request.Ref(), &response.Ref()};
  // The arguments go in natural order, request then response. The request splits at & into two
  // fields and + becomes a space, so John+Smith is shown as John Smith.
  ASSERT_EQ(InvokeByName(object, u"DoPost", args, nullptr, &why), S_OK) << why;
  EXPECT_EQ(response.View(), ExpectedResponse(u"name: John Smith < BR > \r\nage: 42 < BR > \r\n"));
  EXPECT_EQ(InvokeByName(object, u"NoSuchMethod", args, nullptr, &why), DISP_E_UNKNOWNNAME);
  object->Release();
  EXPECT_EQ(canUnload(), S_OK);

  // Nothing but the four entry points is visible to a host.
  for (const char *name :
       {kDllGetClassObjectName, kDllRegisterServerName, kDllUnregisterServerName})
    EXPECT_NE(::dlsym(library, name), nullptr) << name;
  // Mangled C++ names of internal functions. The check expects a failed lookup, so after a change
  // of signature the name must be updated here, or it passes without testing anything.
  for (const char *name :
       {"_ZN8fieldhub15ParseFormFieldsESt17basic_string_viewIDsSt11char_traitsIDsEE",
        "_Z14SysAllocStringPKDs",
        "_Z12LookupProgIdSt17basic_string_viewIcSt11char_traitsIcEEP18TClassRegistrationPNSt7__"
        "cxx1112basic_stringIcS1_SaIcEEE"})
    EXPECT_EQ(::dlsym(library, name), nullptr) << name;
  ::dlclose(library);

  ASSERT_EQ(CallRegistrationEntry(FIELDHUB_LIBRARY, true, &why), S_OK) << why;
  EXPECT_FALSE(fs::exists(FDir / "progid" / "fieldhub.routines"));
  EXPECT_FALSE(fs::exists(FDir / "clsid" / "{F08DBD16-767F-4672-80F2-878D51D5FAF6}"));
  EXPECT_EQ(CreateObjectByProgId("fieldhub.routines", IID_IDispatch,
                                 reinterpret_cast<void **>(&object), &why),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CallRegistrationEntry(FIELDHUB_LIBRARY, true, &why), S_OK) << "unregistering twice";
}

TEST(LibraryFile, CarriesItsVersionInformation) {
  TVersionInfo info;
  std::string why;
  ASSERT_TRUE(ReadVersionInfo(FIELDHUB_LIBRARY, &info, &why)) << why;
  EXPECT_EQ(info.Language, 0x0409);
  EXPECT_EQ(info.CharSet, 1200);
  EXPECT_EQ(info.FileVersion, (std::array<uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(info.ProductVersion, (std::array<uint16_t, 4>{1, 0, 0, 0}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FileVersion", "1.00"},
      {"ProductVersion", "1.00"},
      {"ProductName", "Pageweaver"},
      {"InternalName", "fieldhub"},
      {"OriginalFilename", "libfieldhub.so"},
      {"OLESelfRegister", ""}};
  // Vectors of pairs compare element by element, so order, count, names and values must all match.
  EXPECT_EQ(info.Strings, expected);
}

} // namespace
