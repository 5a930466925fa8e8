#pragma once
// The one table that describes a scriptable interface: its members, their
// ids, kinds, parameters, types, flags and help strings. TableDispatch
// serves IDispatch from it and TableTypeInfo the type information, so the
// two cannot disagree.
//
// A table is compiled-in constant data that outlives every object using it:
//
//   constexpr DispatchParam kSeekParams[] = {{"nTime", VT_UI4, PARAMFLAG_FIN}};
//   constexpr DispatchParam kStartParams[] = {{"pVal", VT_BYREF | VT_BOOL, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}};
//   constexpr DispatchMember kMembers[] = {
//       {4, "SeekPos", INVOKE_FUNC, kSeekParams, "method SeekPos",
//        [](IDispatch* self, DispatchCall& call) { return static_cast<IPlayer*>(self)->SeekPos(call.UI4(0)); }},
//       ...};
//   constexpr DispatchInterface kPlayer{IID_IPlayer, "IPlayer", "IPlayer Interface", TKIND_INTERFACE,
//                                       TYPEFLAG_FDUAL | ..., kMembers};
//
// Parameters are listed in declaration order. An in-parameter has a value
// type (VT_I2, VT_I4, VT_UI4, VT_R8, VT_BOOL, VT_BSTR, VT_DISPATCH,
// VT_UNKNOWN); an out-parameter is VT_BYREF | one of them. The retval
// parameter (PARAMFLAG_FRETVAL, last) is not passed by the caller: it
// becomes Invoke's result. A property put has exactly one parameter, the
// value. The handler calls the interface's own vtable method, so a script
// and a direct caller reach the same code.

#include <cstdint>
#include <span>

#include "platform/com/dispatch.h"
#include "platform/com/type_info.h"
#include "platform/com/variant.h"

namespace platform::com {

class DispatchCall;

struct DispatchParam {
    const char* name = nullptr;  // null or "": unnamed (as a put's value)
    VARTYPE type = VT_EMPTY;
    uint16_t flags = PARAMFLAG_NONE;  // PARAMFLAG_FIN / FOUT / FRETVAL; 0: no direction given
};

// Runs one member on `self` (the object's IDispatch of the table's
// interface) with the converted arguments of `call`.
using DispatchHandler = HRESULT (*)(IDispatch* self, DispatchCall& call);

struct DispatchMember {
    DISPID id = 0;
    const char* name = nullptr;
    INVOKEKIND kind = INVOKE_FUNC;
    std::span<const DispatchParam> params;
    const char* help = "";
    DispatchHandler handler = nullptr;  // null for event interfaces (nothing to run)
    uint16_t funcFlags = 0;
};

struct DispatchInterface {
    IID iid;
    const char* name = nullptr;
    const char* help = "";
    // TKIND_INTERFACE for a dual interface (members return HRESULT, the
    // retval is a parameter); TKIND_DISPATCH for an event interface
    // (members return nothing).
    TYPEKIND kind = TKIND_INTERFACE;
    uint16_t typeFlags = 0;
    std::span<const DispatchMember> members;
};

// Lookups shared by dispatch and type information. Names compare ASCII
// case-insensitively; the first member with the name (or id) wins.
const DispatchMember* FindMemberByName(const DispatchInterface& table, std::u16string_view name);
const DispatchMember* FindMemberById(const DispatchInterface& table, DISPID id);
// GetIDsOfNames over a table: names[1..] are parameter names of the member,
// whose ids are their positions.
HRESULT TableIDsOfNames(const DispatchInterface& table, const char16_t* const* names, uint32_t count, DISPID* ids);

}  // namespace platform::com
