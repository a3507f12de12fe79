// The identity of the fieldhub server: its type library description (library,
// interface `_routines`, class `routines`, the methods with their dispatch ids)
// and the three fixed GUIDs that clients and the registry refer to.
#pragma once

#include "Guid.h"
#include "Variant.h"

namespace lp {
struct TTypeLibDesc;
struct TInterfaceDesc;
struct TClassDesc;
} // namespace lp
using namespace lp;

namespace fieldhub {

extern const GUID LIBID_fieldhub;
// The interface `_routines` (IID_ and its name would give two underscores in a
// row, which C++ reserves for the implementation).
extern const IID IID_routinesInterface;
extern const CLSID CLSID_routines;

inline constexpr DISPID DISPID_CreateStdResponse = 0x6003001C;
inline constexpr DISPID DISPID_DoGet = 0x60030020;
inline constexpr DISPID DISPID_DoPost = 0x60030024;
inline constexpr DISPID DISPID_SimpleCall = 0x60030028;
inline constexpr DISPID DISPID_SQLStatement = 0x6003002C;

// Static data, valid for the life of the process.
const TTypeLibDesc &FieldhubTypeLib();
const TInterfaceDesc &RoutinesInterface();
const TClassDesc &RoutinesClass();

} // namespace fieldhub
