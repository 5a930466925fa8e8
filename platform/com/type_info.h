#pragma once
// ITypeInfo and ITypeLib: the subset of type information that hosts and
// pages read (members, their parameters and types, help strings, a class's
// interfaces and its default event source). Descriptions handed out stay
// owned by the type information; the Release* calls end their use. Numbers
// keep the platform's values.

#include <cstdint>

#include "platform/com/dispatch.h"

namespace platform::com {

class ITypeLib;

using MEMBERID = DISPID;
using HREFTYPE = uint32_t;
inline constexpr MEMBERID MEMBERID_NIL = -1;

enum TYPEKIND : int32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
};
enum FUNCKIND : int32_t { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum INVOKEKIND : int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};
enum CALLCONV : int32_t { CC_STDCALL = 4 };

// Parameter flags.
inline constexpr uint16_t PARAMFLAG_NONE = 0;
inline constexpr uint16_t PARAMFLAG_FIN = 0x1;
inline constexpr uint16_t PARAMFLAG_FOUT = 0x2;
inline constexpr uint16_t PARAMFLAG_FRETVAL = 0x8;
// Type flags.
inline constexpr uint16_t TYPEFLAG_FCANCREATE = 0x2;
inline constexpr uint16_t TYPEFLAG_FHIDDEN = 0x10;
inline constexpr uint16_t TYPEFLAG_FCONTROL = 0x20;
inline constexpr uint16_t TYPEFLAG_FDUAL = 0x40;
inline constexpr uint16_t TYPEFLAG_FNONEXTENSIBLE = 0x80;
inline constexpr uint16_t TYPEFLAG_FOLEAUTOMATION = 0x100;
inline constexpr uint16_t TYPEFLAG_FDISPATCHABLE = 0x1000;
// Implemented-interface flags of a class.
inline constexpr int32_t IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr int32_t IMPLTYPEFLAG_FSOURCE = 0x2;

// A type: `vt`, or for VT_PTR the type pointed at.
struct TYPEDESC {
    const TYPEDESC* lptdesc = nullptr;
    VARTYPE vt = VT_EMPTY;
};
struct PARAMDESC {
    void* pparamdescex = nullptr;
    uint16_t wParamFlags = PARAMFLAG_NONE;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct FUNCDESC {
    MEMBERID memid = 0;
    FUNCKIND funckind = FUNC_PUREVIRTUAL;
    INVOKEKIND invkind = INVOKE_FUNC;
    CALLCONV callconv = CC_STDCALL;
    int16_t cParams = 0;
    int16_t cParamsOpt = 0;
    int16_t oVft = 0;
    int16_t cScodes = 0;
    ELEMDESC elemdescFunc;                          // the result: VT_HRESULT or VT_VOID
    const ELEMDESC* lprgelemdescParam = nullptr;    // cParams entries
    uint16_t wFuncFlags = 0;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid = 0;
    MEMBERID memidConstructor = MEMBERID_NIL;
    MEMBERID memidDestructor = MEMBERID_NIL;
    uint32_t cbSizeInstance = 0;
    TYPEKIND typekind = TKIND_INTERFACE;
    uint16_t cFuncs = 0;
    uint16_t cVars = 0;
    uint16_t cImplTypes = 0;
    uint16_t cbSizeVft = 0;
    uint16_t cbAlignment = 0;
    uint16_t wTypeFlags = 0;
    uint16_t wMajorVerNum = 0;
    uint16_t wMinorVerNum = 0;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid = 0;
    uint16_t wMajorVerNum = 0;
    uint16_t wMinorVerNum = 0;
    uint16_t wLibFlags = 0;
};

// {00020401-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020402-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class ITypeInfo : public IUnknown {
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    // TYPE_E_ELEMENTNOTFOUND past the last function.
    virtual HRESULT GetFuncDesc(uint32_t index, FUNCDESC** description) = 0;
    // The member's name, then its named parameters (new BSTRs, at most
    // `maxNames`); TYPE_E_ELEMENTNOTFOUND for an unknown member.
    virtual HRESULT GetNames(MEMBERID member, BSTR* names, uint32_t maxNames, uint32_t* count) = 0;
    // As IDispatch::GetIDsOfNames.
    virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, MEMBERID* ids) = 0;
    // MEMBERID_NIL: the type itself. Each out-pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                     BSTR* helpFile) = 0;
    // A class's implemented interfaces: reference and IMPLTYPEFLAG_*.
    virtual HRESULT GetRefTypeOfImplType(uint32_t index, HREFTYPE* reference) = 0;
    virtual HRESULT GetImplTypeFlags(uint32_t index, int32_t* flags) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** library, uint32_t* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* description) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    virtual uint32_t GetTypeInfoCount() = 0;
    // TYPE_E_ELEMENTNOTFOUND past the last.
    virtual HRESULT GetTypeInfo(uint32_t index, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetTypeInfoType(uint32_t index, TYPEKIND* kind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
    // index -1: the library itself.
    virtual HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                     BSTR* helpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;

protected:
    ~ITypeLib() = default;
};

}  // namespace platform::com
