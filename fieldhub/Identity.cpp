/*
 * Describes the server to automation clients as constant tables linked from the top down: the
 * library lists its interface and class, the class points to its interface, the interface to its
 * methods and those to their parameters. The accessors give out references to these tables. Name
 * lookup and Invoke in Routines.cpp work from them, so they must agree with the virtual methods of
 * `_routines`.
 */
#include "Identity.h"

#include "TypeLib.h"

using namespace lp;

namespace fieldhub {

// Fixed for the life of the server: clients and registry records name them.
const GUID LIBID_fieldhub{
    0xeae9fd40, 0x8726, 0x400e, {0xb2, 0x9c, 0x0b, 0x98, 0xbe, 0x26, 0xb6, 0xf3}};
const IID IID_routinesInterface{
    0xf7976428, 0x2c69, 0x4ca5, {0x8f, 0x68, 0x1a, 0x8a, 0x82, 0xc4, 0x6c, 0xe6}};
const CLSID CLSID_routines{
    0xf08dbd16, 0x767f, 0x4672, {0x80, 0xf2, 0x87, 0x8d, 0x51, 0xd5, 0xfa, 0xf6}};

namespace {

constexpr uint16_t kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;
constexpr VARTYPE kStringRef = VT_BSTR | VT_BYREF;

// The last entry is marked as the return value, so Invoke delivers it through its own result and
// not as one of the two unpacked arguments.
constexpr TParamDesc kCreateStdResponseParams[] = {
    {"meth", kStringRef, kInOut},
    {"request", kStringRef, kInOut},
    {"result", kStringRef, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL},
};
constexpr TParamDesc kRequestResponseParams[] = {
    {"request", kStringRef, kInOut},
    {"response", kStringRef, kInOut},
};

// Ids must be unique, because Invoke finds a method by its id alone. A new entry also needs its
// own case there: without one, the default branch would run SQLStatement for it.
constexpr TMethodDesc kMethods[] = {
    {"CreateStdResponse", DISPID_CreateStdResponse, INVOKE_FUNC, kCreateStdResponseParams},
    {"DoGet", DISPID_DoGet, INVOKE_FUNC, kRequestResponseParams},
    {"DoPost", DISPID_DoPost, INVOKE_FUNC, kRequestResponseParams},
    {"SimpleCall", DISPID_SimpleCall, INVOKE_FUNC, kRequestResponseParams},
    {"SQLStatement", DISPID_SQLStatement, INVOKE_FUNC, kRequestResponseParams},
};

// The dual flag promises that a call through the method table and one through Invoke reach the
// same methods; the nonextensible flag, that no members are added at run time.
const TInterfaceDesc kRoutinesInterface{"_routines",
                                        IID_routinesInterface,
                                        1,
                                        0,
                                        TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL |
                                            TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION,
                                        kMethods};

const TClassDesc kRoutinesClass{"routines",          CLSID_routines,     1, 0, TYPEFLAG_FCANCREATE,
                                &kRoutinesInterface, "fieldhub.routines"};

const TInterfaceDesc *const kInterfaces[] = {&kRoutinesInterface};
const TClassDesc *const kClasses[] = {&kRoutinesClass};

const TTypeLibDesc kTypeLib{"fieldhub", LIBID_fieldhub, 1,       0,           0x0409,
                            SYS_WIN32,  nullptr,        nullptr, kInterfaces, kClasses};

} // namespace

const TTypeLibDesc &FieldhubTypeLib() {
  return kTypeLib;
}
const TInterfaceDesc &RoutinesInterface() {
  return kRoutinesInterface;
}
const TClassDesc &RoutinesClass() {
  return kRoutinesClass;
}

} // namespace fieldhub
