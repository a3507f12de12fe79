/*
 * Looks up methods in constant type descriptions and renders a whole library description as text.
 * Both lookups walk the method list in order and return a pointer into the caller's description,
 * so the first match wins and the result lives as long as that data. The text runs from the
 * library line through the interfaces with their methods to the classes, with small helpers
 * turning versions, flags and parameters into words.
 */
#include "TypeLib.h"

#include <cstdio>

namespace lp {

namespace {

// Folds only A to Z, so the result does not depend on the locale.
char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
}

bool SameNameIgnoringCase(const char *ascii, std::u16string_view name) {
  size_t k = 0;
  for (; ascii[k] != '\0'; ++k) {
    if (k >= name.size()) return false;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed.
    if (AsciiLower(static_cast<char16_t>(static_cast<unsigned char>(ascii[k]))) !=
        AsciiLower(name[k]))
      return false;
  }
  // The loop ends with the ASCII name, so a longer name is rejected here: "Open" against
  // "OpenFile" leaves k at 4 and the size at 8.
  return k == name.size();
}

// The digit count is a minimum width: 0x409 with 4 digits gives 0x0409, and a larger value still
// prints in full.
std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
  return buffer;
}

std::string Version(uint16_t major, uint16_t minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

// Bits not listed here are left out, so a value with only such bits reads "none". For example,
// 0x42 gives "cancreate,dual".
std::string TypeFlagsText(uint32_t flags) {
  std::string text;
  auto add = [&](uint32_t bit, const char *name) {
    if (flags & bit) text += text.empty() ? name : std::string(",") + name;
  };
  add(TYPEFLAG_FCANCREATE, "cancreate");
  add(TYPEFLAG_FHIDDEN, "hidden");
  add(TYPEFLAG_FDUAL, "dual");
  add(TYPEFLAG_FNONEXTENSIBLE, "nonextensible");
  add(TYPEFLAG_FOLEAUTOMATION, "oleautomation");
  return text.empty() ? "none" : text;
}

// Each direction flag brings its own trailing comma, which joins it to the type: flags 0xA with
// VT_BSTR | VT_BYREF give "out,retval,string*" before the name.
std::string ParamText(const TParamDesc &p) {
  std::string text;
  if (p.Flags & PARAMFLAG_FIN) text += "in,";
  if (p.Flags & PARAMFLAG_FOUT) text += "out,";
  if (p.Flags & PARAMFLAG_FRETVAL) text += "retval,";
  text +=
      (p.Type & VT_TYPEMASK) == VT_BSTR ? "string" : "vt" + std::to_string(p.Type & VT_TYPEMASK);
  if (p.Type & VT_BYREF) text += "*";
  return text + " " + p.Name;
}

} // namespace

const TMethodDesc *FindMethodByName(const TInterfaceDesc &desc, std::u16string_view name) {
  for (const TMethodDesc &m : desc.Methods)
    if (SameNameIgnoringCase(m.Name, name)) return &m;
  return nullptr;
}

const TMethodDesc *FindMethodById(const TInterfaceDesc &desc, DISPID id) {
  for (const TMethodDesc &m : desc.Methods)
    if (m.DispId == id) return &m;
  return nullptr;
}

std::string FormatTypeLib(const TTypeLibDesc &desc) {
  std::string text = "library " + std::string(desc.Name) + " " + FormatGuid(desc.LibId) + " " +
                     Version(desc.MajorVersion, desc.MinorVersion) + " lcid=" + Hex(desc.Lcid, 4) +
                     " syskind=" + std::to_string(desc.SysKind) + "\n";
  if (desc.HelpString) text += "helpstring " + std::string(desc.HelpString) + "\n";
  if (desc.HelpFile) text += "helpfile " + std::string(desc.HelpFile) + "\n";
  for (const TInterfaceDesc *itf : desc.Interfaces) {
    text += "interface " + std::string(itf->Name) + " " + FormatGuid(itf->Iid) + " " +
            Version(itf->MajorVersion, itf->MinorVersion) +
            " flags=" + TypeFlagsText(itf->TypeFlags) + "\n";
    for (const TMethodDesc &m : itf->Methods) {
      // The cast prints a negative id as its 32 bits, so -1 appears as 0xFFFFFFFF.
      text += "  method " + std::string(m.Name) +
              " dispid=" + Hex(static_cast<uint32_t>(m.DispId), 8) +
              " kind=" + std::to_string(m.InvokeKind) + " (";
      for (size_t k = 0; k < m.Params.size(); ++k) text += (k ? ", " : "") + ParamText(m.Params[k]);
      text += ")\n";
    }
  }
  for (const TClassDesc *cls : desc.Classes) {
    // A class may lack a default interface, but its ProgId is appended directly and must not be
    // null.
    text += "class " + std::string(cls->Name) + " " + FormatGuid(cls->Clsid) + " " +
            Version(cls->MajorVersion, cls->MinorVersion) +
            " flags=" + TypeFlagsText(cls->TypeFlags) +
            " default=" + (cls->DefaultInterface ? cls->DefaultInterface->Name : "none") +
            " progid=" + cls->ProgId + "\n";
  }
  return text;
}

} // namespace lp
