// The class `routines` through its method table and by name: the three
// answering methods, SQLStatement, failed calls, dispatch errors, the object
// count behind DllCanUnloadNow, and many threads calling at once.
#include "Routines.h"
#include "ExpectedPage.h"
#include "FormFields.h"
#include "Identity.h"
#include "Interfaces.h"
#include "Loader.h"
#include "Server.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace lp;

using namespace fieldhub;

namespace {

// One reference to a fresh object, released at the end of the test.
class TObject {
public:
  // EXPECT, as gtest's ASSERT macros return from the function and so do not compile in a
  // constructor.
  TObject() {
    EXPECT_EQ(CreateRoutines(IID_routinesInterface, reinterpret_cast<void **>(&FObject)), S_OK);
  }
  ~TObject() {
    if (FObject) FObject->Release();
  }
  _routines *operator->() const { return FObject; }
  // Needed for calls through a method pointer: object.Get()->*row.Method works on the raw pointer,
  // because overloading -> does not provide ->*.
  _routines *Get() const { return FObject; }

private:
  _routines *FObject = nullptr;
};

using TMethod = HRESULT (_routines::*)(BSTR *, BSTR *);

struct TAnswerRow {
  const char *Name;
  TMethod Method;
};

// SQLStatement has the same signature but is left out, since it gives no answer; it has its own
// test below.
const TAnswerRow kAnswering[] = {
    {"DoGet", &_routines::DoGet},
    {"DoPost", &_routines::DoPost},
    {"SimpleCall", &_routines::SimpleCall},
};

TEST(Routines, AnsweringMethodsGiveTheSameStandardResponse) {
  TObject object;
  const std::u16string expected = ExpectedResponse(u"name: John Smith < BR > \r\n");
  for (const TAnswerRow &row : kAnswering) {
    TBStr request(u"name=John+Smith"), response(u"old text");
    EXPECT_EQ((object.Get()->*row.Method)(&request.Ref(), &response.Ref()), S_OK) << row.Name;
    EXPECT_EQ(response.View(), expected) << row.Name << ": " << Show(response.View());
    EXPECT_EQ(request.View(), u"name=John+Smith") << row.Name << " changed the request";
  }
}

// Both parameters point to one BSTR, so the method must finish reading the request before it frees
// or replaces the response. Here a=1 goes in and the page with "a: 1" comes out of the same
// variable.
TEST(Routines, ResponseMayBeTheRequestStringItself) {
  TObject object;
  TBStr both(u"a=1");
  EXPECT_EQ(object->DoPost(&both.Ref(), &both.Ref()), S_OK);
  EXPECT_EQ(both.View(), ExpectedResponse(u"a: 1 < BR > \r\n"));
}

TEST(Routines, SQLStatementLeavesTheResponseAsPassed) {
  TObject object;
  for (const char16_t *initial : {u"", u"kept text"}) {
    TBStr request(u"a=1"), response(initial);
    // The pointer is compared as well as the text, so a method that swapped in an equal copy would
    // be noticed.
    BSTR before = response.Get();
    EXPECT_EQ(object->SQLStatement(&request.Ref(), &response.Ref()), S_OK);
    EXPECT_EQ(response.Get(), before);
    EXPECT_EQ(response.View(), initial);
  }
  BSTR nothing = nullptr;
  TBStr request(u"a=1");
  EXPECT_EQ(object->SQLStatement(&request.Ref(), &nothing), S_OK);
  EXPECT_EQ(nothing, nullptr);
}

TEST(Routines, FailedCallLeavesTheResponseUnchanged) {
  TObject object;
  // A request of this length is refused with DISP_E_OVERFLOW, and the string passed as response
  // must survive that; the thread test below shows values of up to 3000 characters passing.
  const std::u16string tooLong(32767, u'a');
  for (const TAnswerRow &row : kAnswering) {
    TBStr request(tooLong), response(u"as passed");
    BSTR before = response.Get();
    EXPECT_EQ((object.Get()->*row.Method)(&request.Ref(), &response.Ref()), DISP_E_OVERFLOW)
        << row.Name;
    EXPECT_EQ(response.Get(), before) << row.Name;
    EXPECT_EQ(response.View(), u"as passed") << row.Name;
  }
  TBStr meth(u"x"), request(tooLong);
  // The returned string has no old value to keep, so a failure must leave the result null, with
  // nothing for the caller to free.
  BSTR result = nullptr;
  EXPECT_EQ(object->CreateStdResponse(&meth.Ref(), &request.Ref(), &result), DISP_E_OVERFLOW);
  EXPECT_EQ(result, nullptr);
}

// The first argument has no effect on the answer: its text appears nowhere in the expected page.
// The returned string belongs to the caller, hence the SysFreeString at the end.
TEST(Routines, CreateStdResponseLeavesItsArgumentsAndAnswers) {
  TObject object;
  TBStr meth(u"my own text"), request(u"k=v");
  BSTR result = nullptr;
  ASSERT_EQ(object->CreateStdResponse(&meth.Ref(), &request.Ref(), &result), S_OK);
  EXPECT_EQ(BStrView(result), ExpectedResponse(u"k: v < BR > \r\n"));
  EXPECT_EQ(meth.View(), u"my own text");
  EXPECT_EQ(request.View(), u"k=v");
  SysFreeString(result);
}

struct TNameRow {
  const char16_t *Name;
  HRESULT Result;
  DISPID Id;
};

TEST(Routines, FindsMethodsByName) {
  TObject object;
  // Names match without regard to case but otherwise exactly: dopost is found, while the trailing
  // space in "DoPost " is enough to miss. QueryInterface belongs to the method table but cannot be
  // called by name.
  const TNameRow rows[] = {
      {u"CreateStdResponse", S_OK, DISPID_CreateStdResponse},
      {u"DoGet", S_OK, DISPID_DoGet},
      {u"DoPost", S_OK, DISPID_DoPost},
      {u"SimpleCall", S_OK, DISPID_SimpleCall},
      {u"SQLStatement", S_OK, DISPID_SQLStatement},
      {u"dopost", S_OK, DISPID_DoPost},
      {u"DOGET", S_OK, DISPID_DoGet},
      {u"DoPut", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"DoPost ", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"QueryInterface", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const TNameRow &row : rows) {
    const OLECHAR *names[] = {row.Name};
    // A value that is no expected id, so a failed lookup has to write DISPID_UNKNOWN itself to
    // pass.
    DISPID id = 12345;
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), row.Result) << Show(row.Name);
    EXPECT_EQ(id, row.Id) << Show(row.Name);
  }
}

TEST(Routines, InvokeByNameAnswersAndReportsFailures) {
  TObject object;
  TBStr request(u"a=1"), response;
  BSTR *args[] = {&request.Ref(), &response.Ref()};
  std::string why;
  ASSERT_EQ(InvokeByName(object.Get(), u"DoPost", args, nullptr, &why), S_OK) << why;
  EXPECT_EQ(response.View(), ExpectedResponse(u"a: 1 < BR > \r\n"));

  TBStr meth(u"m"), result;
  BSTR *createArgs[] = {&meth.Ref(), &request.Ref()};
  // The returned string travels through the separate result parameter and not as a third argument;
  // the same request then gives the same text as DoPost.
  ASSERT_EQ(InvokeByName(object.Get(), u"CreateStdResponse", createArgs, &result, &why), S_OK);
  EXPECT_EQ(result.View(), response.View());

  TBStr tooLong(std::u16string(40000, u'x')), kept(u"kept");
  BSTR *failingArgs[] = {&tooLong.Ref(), &kept.Ref()};
  // By name a failing method gives DISP_E_EXCEPTION, unlike the direct call, which returns
  // DISP_E_OVERFLOW. The original code survives in the message, where 0x8002000A is
  // DISP_E_OVERFLOW.
  EXPECT_EQ(InvokeByName(object.Get(), u"DoGet", failingArgs, nullptr, &why), DISP_E_EXCEPTION);
  EXPECT_NE(why.find("overflow"), std::string::npos) << why;
  EXPECT_NE(why.find("0x8002000A"), std::string::npos) << why;
  EXPECT_EQ(kept.View(), u"kept");

  EXPECT_EQ(InvokeByName(object.Get(), u"Nothing", args, nullptr, &why), DISP_E_UNKNOWNNAME);
}

// One Invoke call: Types gives the arguments from first to last, Named how many of them are
// declared as named, and Result what Invoke must return.
struct TArgRow {
  const char *Note;
  DISPID Id;
  uint16_t Flags;
  std::vector<VARTYPE> Types; // natural order
  uint32_t Named;
  HRESULT Result;
};

TEST(Routines, InvokeChecksTheArguments) {
  TObject object;
  const TArgRow rows[] = {
      {"no arguments", DISPID_DoPost, DISPATCH_METHOD, {}, 0, DISP_E_BADPARAMCOUNT},
      {"one argument",
       DISPID_DoPost,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF},
       0,
       DISP_E_BADPARAMCOUNT},
      {"three arguments",
       DISPID_DoGet,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       0,
       DISP_E_BADPARAMCOUNT},
      {"retval passed as argument",
       DISPID_CreateStdResponse,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       0,
       DISP_E_BADPARAMCOUNT},
      {"integer argument",
       DISPID_DoPost,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_I4},
       0,
       DISP_E_TYPEMISMATCH},
      {"named argument",
       DISPID_DoPost,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       1,
       DISP_E_NONAMEDARGS},
      {"property get",
       DISPID_DoPost,
       DISPATCH_PROPERTYGET,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       0,
       DISP_E_MEMBERNOTFOUND},
      {"unknown id",
       0x60030030,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       0,
       DISP_E_MEMBERNOTFOUND},
      {"strings by value", DISPID_DoPost, DISPATCH_METHOD, {VT_BSTR, VT_BSTR}, 0, S_OK},
      {"strings by reference",
       DISPID_SimpleCall,
       DISPATCH_METHOD,
       {VT_BSTR | VT_BYREF, VT_BSTR | VT_BYREF},
       0,
       S_OK},
  };
  for (const TArgRow &row : rows) {
    // strings owns the text and argv borrows it. Both get their full size before the loop, so the
    // addresses stored in pbstrVal stay valid.
    std::vector<TBStr> strings(row.Types.size());
    std::vector<VARIANT> argv(row.Types.size());
    for (size_t k = 0; k < row.Types.size(); ++k) {
      strings[k].Reset(BStrFrom(u"a=1"));
      // DISPPARAMS holds arguments last first. With two arguments k = 0 goes to argv[1] and k = 1
      // to argv[0].
      VARIANT &v = argv[row.Types.size() - 1 - k];
      v.vt = row.Types[k];
      if (v.vt == (VT_BSTR | VT_BYREF))
        v.pbstrVal = &strings[k].Ref();
      else if (v.vt == VT_BSTR)
        v.bstrVal = strings[k].Get();
      else
        v.lVal = 7;
    }
    DISPID named = 0;
    DISPPARAMS params{argv.data(), row.Named ? &named : nullptr, static_cast<uint32_t>(argv.size()),
                      row.Named};
    uint32_t argErr = 99;
    EXPECT_EQ(object->Invoke(row.Id, GUID_NULL, 0, row.Flags, &params, nullptr, nullptr, &argErr),
              row.Result)
        << row.Note;
    if (row.Result == DISP_E_TYPEMISMATCH) {
      // argErr is an index into the reversed array: the integer is the second of two, so 2 - 1 - 1
      // = 0. The starting value 99 shows that Invoke wrote it.
      EXPECT_EQ(argErr, 0u) << row.Note;
    }
    // A by-value string belongs to its VARIANT: the answer replaced it there.
    for (size_t k = 0; k < row.Types.size(); ++k)
      if (argv[row.Types.size() - 1 - k].vt == VT_BSTR)
        strings[k].Detach(), strings[k].Reset(argv[row.Types.size() - 1 - k].bstrVal);
  }
}

TEST(Routines, DescribesItself) {
  TObject object;
  uint32_t count = 0;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  const TInterfaceDesc *info = nullptr;
  ASSERT_EQ(object->GetTypeInfo(0, 0, &info), S_OK);
  EXPECT_EQ(info, &RoutinesInterface());
  IUnknown *unknown = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, reinterpret_cast<void **>(&unknown)),
            E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
}

TEST(Routines, CanUnloadOnlyWithoutObjectsAndLocks) {
  TServerModule &module = ServerModule();
  // The count is shared by the whole process, so an object that an earlier test failed to release
  // also shows up here.
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
  IClassFactory *factory = nullptr;
  ASSERT_EQ(module.GetClassObject(&CLSID_routines, &IID_IClassFactory,
                                  reinterpret_cast<void **>(&factory)),
            S_OK);
  EXPECT_EQ(module.CanUnloadNow(), S_OK) << "a factory alone keeps nothing loaded";
  IDispatch *first = nullptr, *second = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&first)),
            S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void **>(&second)),
            S_OK);
  EXPECT_NE(first, second);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
  first->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
  second->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
  factory->LockServer(true);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
  factory->LockServer(false);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);

  void *none = nullptr;
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown *>(factory), IID_IDispatch, &none),
            CLASS_E_NOAGGREGATION);
  // The object does not offer this interface, so creation fails; the count checked next must not
  // include an object made on the way.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(module.CanUnloadNow(), S_OK) << "a refused create leaks no object";
  factory->Release();
  EXPECT_EQ(module.GetClassObject(&IID_routinesInterface, &IID_IClassFactory, &none),
            CLASS_E_CLASSNOTAVAILABLE);
}

// Calls on many threads at once, each checked whole: requests of growing and
// shrinking size (a thread's buffers grow while the others decode), markup
// that the page escapes, and requests too long for the decoder, which fail
// on their own thread without touching the answers of the others. After its
// calls a thread's lists hold its own last request.
TEST(Routines, ManyThreadsCallAtOnceAndEachAnswerIsItsOwn) {
  constexpr int kThreads = 16, kCalls = 400;
  std::vector<std::thread> threads;
  // Each thread writes just its own element and the main thread reads after join, so no lock is
  // needed.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::u16string> lastThreadField(kThreads);
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures, &lastThreadField, &ready] {
      TObject object;
      const std::u16string id = u"t" + std::u16string(1, static_cast<char16_t>(u'A' + t));
      // Counts arrivals and then spins until all 16 are there, with the objects already created,
      // so that the calls overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int k = 0; k < kCalls; ++k) {
        // Picks five of the 400 calls in each thread: for t = 3 these are k = 3, 100, 197, 294 and
        // 391. The remainder t % 7 staggers them between threads.
        if (k % 97 == t % 7) {
          TBStr request(std::u16string(32767, u'a')), response(u"kept");
          if (object->DoGet(&request.Ref(), &response.Ref()) != DISP_E_OVERFLOW ||
              response.View() != u"kept")
            ++failures[t];
          continue;
        }
        // Lengths sweep 1 to 3000 characters and back, differently per thread.
        const size_t length = static_cast<size_t>((k * 37 + t * 211) % 3000 + 1);
        // For t = 0 the length grows by 37 a call, from 1 at k = 0 to 2998 at k = 81, then drops
        // to 35 at k = 82.
        std::u16string value(length, static_cast<char16_t>(u'a' + k % 26));
        value[length / 2] = u'<';
        TBStr request(u"thread=" + id + u"&call=" + value), response(u"old");
        const std::u16string expected = ExpectedResponse(u"thread: " + id + u" < BR > \r\ncall: " +
                                                         EscapedText(value) + u" < BR > \r\n");
        if (object->DoPost(&request.Ref(), &response.Ref()) != S_OK || response.View() != expected)
          ++failures[t];
      }
      // The last call, k = 399, leaves remainder 11, above the largest t % 7 of 6, so it is a
      // DoPost and not a refused request. The first field is thread, so front() gives this
      // thread's id. It must be read here, on the thread whose lists are meant.
      lastThreadField[t] = FieldValues.front();
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(lastThreadField[t], u"t" + std::u16string(1, static_cast<char16_t>(u'A' + t)))
        << "thread " << t << " reads its own last request";
  }
}

} // namespace
