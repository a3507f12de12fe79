// Type library description: the identity of a server (library, interfaces,
// classes) and its methods with dispatch ids and flags, as constant data a
// server library defines once. Registration writes it out as text; objects
// return their interface part through IDispatch::GetTypeInfo.
#pragma once

#include "Guid.h"
#include "Variant.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lp {

// Type flags of interfaces and classes.
enum : uint32_t {
  TYPEFLAG_FCANCREATE = 0x2,
  TYPEFLAG_FHIDDEN = 0x10,
  TYPEFLAG_FDUAL = 0x40,
  TYPEFLAG_FNONEXTENSIBLE = 0x80,
  TYPEFLAG_FOLEAUTOMATION = 0x100,
};

// Parameter flags.
enum : uint16_t {
  PARAMFLAG_FIN = 0x1,
  PARAMFLAG_FOUT = 0x2,
  PARAMFLAG_FRETVAL = 0x8,
};

// Kind of member.
enum : uint16_t {
  INVOKE_FUNC = 0x1,
  INVOKE_PROPERTYGET = 0x2,
  INVOKE_PROPERTYPUT = 0x4,
};

// Target system of a type library; only the 32-bit value the identity tables
// name is used.
enum : uint16_t { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

struct TParamDesc {
  const char *Name;
  VARTYPE Type;   // e.g. VT_BSTR | VT_BYREF
  uint16_t Flags; // PARAMFLAG_*
};

// A method. Params lists every parameter in order, the [out, retval] one (if
// any) last; callers pass all but the retval one, whose value comes back as the
// Invoke result.
struct TMethodDesc {
  const char *Name;
  DISPID DispId;
  uint16_t InvokeKind; // INVOKE_*
  std::span<const TParamDesc> Params;

  // Number of arguments a caller passes (the retval parameter excluded).
  constexpr uint32_t CallerArgCount() const {
    uint32_t n = 0;
    for (const TParamDesc &p : Params)
      if (!(p.Flags & PARAMFLAG_FRETVAL)) ++n;
    return n;
  }
  constexpr bool HasRetVal() const { return CallerArgCount() != Params.size(); }
};

struct TInterfaceDesc {
  const char *Name;
  IID Iid;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t TypeFlags; // TYPEFLAG_*
  std::span<const TMethodDesc> Methods;
};

struct TClassDesc {
  const char *Name;
  CLSID Clsid;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  uint32_t TypeFlags;
  const TInterfaceDesc *DefaultInterface;
  // Programmatic identifier: "server.class"; see IsValidProgId.
  const char *ProgId;
};

struct TTypeLibDesc {
  const char *Name;
  GUID LibId;
  uint16_t MajorVersion;
  uint16_t MinorVersion;
  LCID Lcid;
  uint16_t SysKind;
  const char *HelpString; // nullptr: none
  const char *HelpFile;   // nullptr: none
  std::span<const TInterfaceDesc *const> Interfaces;
  std::span<const TClassDesc *const> Classes;
};

// Finds a method by name, ignoring ASCII case (callers spell method names in
// any case and still mean the same method); nullptr when there is none or the
// name holds non-ASCII characters.
const TMethodDesc *FindMethodByName(const TInterfaceDesc &desc, std::u16string_view name);

// Finds a method by dispatch id; nullptr when there is none.
const TMethodDesc *FindMethodById(const TInterfaceDesc &desc, DISPID id);

// The description as text, one item per line ("library NAME {LIBID} 1.0
// lcid=0x0409 syskind=win32", "interface ...", "  method NAME dispid=0x6003001C
// ...", "class ..."). Written to the registry at registration so tools can
// show a server's interface without loading it.
std::string FormatTypeLib(const TTypeLibDesc &desc);

} // namespace lp
