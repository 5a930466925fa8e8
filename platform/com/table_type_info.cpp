/*
 * Builds the ITypeInfo for one dispatch table or one coclass entry of a TableTypeLib. The
 * constructors fill a TYPEATTR from the entry and from the library's attributes. For an interface,
 * DescribeFunctions also turns each member into a FUNCDESC whose parameter array points into
 * parameters_. Queries then hand out pointers to these stored descriptions, or look members up by
 * id in the table. Reference counting and the containing library go to the owning TableTypeLib,
 * and a coclass's interfaces are resolved through the library's InfoOf.
 */
#include "platform/com/table_type_info.h"

#include "platform/com/table_type_lib.h"

namespace platform::com {
namespace {

// IDispatch's seven methods come before an interface's own.
constexpr int16_t kDispatchMethods = 7;
// The size of a vtable slot in bytes. With 8-byte pointers, IDispatch's seven methods span 56
// bytes.
constexpr int16_t kSlotBytes = sizeof(void*);

// Stable descriptions of the value types, for VT_PTR to point at.
const TYPEDESC* PointedType(VARTYPE vt) {
    // A function-local static, so the returned pointers stay valid for the life of the process. A
    // type not in the list gives null, and the VT_PTR description then points at nothing.
    static const TYPEDESC kTypes[] = {{nullptr, VT_I2},       {nullptr, VT_I4},   {nullptr, VT_UI4},
                                      {nullptr, VT_R8},       {nullptr, VT_BOOL}, {nullptr, VT_BSTR},
                                      {nullptr, VT_DISPATCH}, {nullptr, VT_UNKNOWN}, {nullptr, VT_VARIANT}};
    for (const TYPEDESC& type : kTypes) {
        if (type.vt == vt) return &type;
    }
    return nullptr;
}

ELEMDESC Describe(const DispatchParam& param) {
    ELEMDESC element;
    if (param.type & VT_BYREF) {
        // A by-reference parameter becomes VT_PTR to its base type. VT_BYREF|VT_I4, for example,
        // gives {pointer to the VT_I4 entry, VT_PTR}.
        element.tdesc = TYPEDESC{PointedType(param.type & ~VT_BYREF), VT_PTR};
    } else {
        element.tdesc.vt = param.type;
    }
    // The table's flags pass through unchanged, so PARAMFLAG_FRETVAL still marks the retval.
    element.paramdesc.wParamFlags = param.flags;
    return element;
}

HRESULT GiveText(const char* text, BSTR* out) {
    // A null out-pointer means the caller does not want this text, which counts as success rather
    // than E_POINTER. A null text gives an empty string.
    if (!out) return S_OK;
    *out = Bstr::FromUtf8(text ? text : "").Detach();
    // A null BSTR here means the string could not be allocated.
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

TableTypeInfo::TableTypeInfo(TableTypeLib& library, uint32_t index, const DispatchInterface& table)
    : library_(library), index_(index), table_(&table) {
    const TLIBATTR& lib = *library.Attributes();
    attributes_.guid = table.iid;
    attributes_.lcid = lib.lcid;
    attributes_.typekind = table.kind;
    attributes_.cFuncs = static_cast<uint16_t>(table.members.size());
    // A dual interface's own members follow IDispatch's slots, while a dispinterface has only
    // IDispatch's. Example: a TKIND_INTERFACE with 3 members and 8-byte slots gives (7+3)*8 = 80
    // bytes.
    const int16_t slots = kDispatchMethods + (table.kind == TKIND_INTERFACE ? attributes_.cFuncs : 0);
    attributes_.cbSizeVft = static_cast<uint16_t>(slots * kSlotBytes);
    attributes_.cbAlignment = kSlotBytes;
    attributes_.wTypeFlags = table.typeFlags;
    attributes_.wMajorVerNum = lib.wMajorVerNum;
    attributes_.wMinorVerNum = lib.wMinorVerNum;
    // Runs last, after table_ is set. Only the interface constructor calls it, so a coclass has no
    // function descriptions.
    DescribeFunctions();
}

// Leaves cFuncs and cbSizeVft unset. cImplTypes counts the listed interfaces, which
// GetRefTypeOfImplType and GetImplTypeFlags index.
TableTypeInfo::TableTypeInfo(TableTypeLib& library, uint32_t index, const CoClassEntry& coClass)
    : library_(library), index_(index), coClass_(&coClass) {
    const TLIBATTR& lib = *library.Attributes();
    attributes_.guid = coClass.clsid;
    attributes_.lcid = lib.lcid;
    attributes_.typekind = TKIND_COCLASS;
    attributes_.cImplTypes = static_cast<uint16_t>(coClass.interfaces.size());
    attributes_.cbAlignment = kSlotBytes;
    attributes_.wTypeFlags = coClass.typeFlags;
    attributes_.wMajorVerNum = lib.wMajorVerNum;
    attributes_.wMinorVerNum = lib.wMinorVerNum;
}

void TableTypeInfo::DescribeFunctions() {
    // Parameters first: the function descriptions point into these vectors,
    // which must not move afterwards.
    parameters_.reserve(table_->members.size());
    for (const DispatchMember& member : table_->members) {
        std::vector<ELEMDESC> params;
        for (const DispatchParam& param : member.params) params.push_back(Describe(param));
        parameters_.push_back(std::move(params));
    }
    const bool dual = table_->kind == TKIND_INTERFACE;
    for (size_t i = 0; i < table_->members.size(); ++i) {
        const DispatchMember& member = table_->members[i];
        FUNCDESC function;
        function.memid = member.id;
        function.funckind = dual ? FUNC_PUREVIRTUAL : FUNC_DISPATCH;
        function.invkind = member.kind;
        function.cParams = static_cast<int16_t>(member.params.size());
        // The offset of the member's own slot, after IDispatch's seven. Example: i = 2 with 8-byte
        // slots gives (7+2)*8 = 72. A dispinterface's functions have no slot and report 0.
        function.oVft = dual ? static_cast<int16_t>((kDispatchMethods + i) * kSlotBytes) : 0;
        function.elemdescFunc.tdesc.vt = dual ? VT_HRESULT : VT_VOID;
        // A member without parameters gets null rather than the data pointer of an empty vector.
        function.lprgelemdescParam = parameters_[i].empty() ? nullptr : parameters_[i].data();
        function.wFuncFlags = member.funcFlags;
        functions_.push_back(function);
    }
}

const DispatchMember* TableTypeInfo::FindMember(MEMBERID member) const {
    // A coclass has no table, so no member id matches and callers answer TYPE_E_ELEMENTNOTFOUND.
    return table_ ? FindMemberById(*table_, member) : nullptr;
}

// Every type info shares the library's count, so a held ITypeInfo keeps the library and all its
// infos alive.
uint32_t TableTypeInfo::AddRef() { return library_.AddRef(); }

uint32_t TableTypeInfo::Release() { return library_.Release(); }

HRESULT TableTypeInfo::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITypeInfo) {
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TableTypeInfo::GetTypeAttr(TYPEATTR** attributes) {
    if (!attributes) return E_POINTER;
    *attributes = &attributes_;
    return S_OK;
}

HRESULT TableTypeInfo::GetFuncDesc(uint32_t index, FUNCDESC** description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    if (index >= functions_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *description = &functions_[index];
    return S_OK;
}

HRESULT TableTypeInfo::GetNames(MEMBERID member, BSTR* names, uint32_t maxNames, uint32_t* count) {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const DispatchMember* entry = FindMember(member);
    if (!entry) return TYPE_E_ELEMENTNOTFOUND;
    auto add = [&](const char* name) {
        // The member's name comes first, then each named parameter in table order, with unnamed
        // ones skipped. Names beyond maxNames are dropped, and *count is the number that fit.
        if (*count < maxNames) names[(*count)++] = Bstr::FromUtf8(name).Detach();
    };
    add(entry->name);
    for (const DispatchParam& param : entry->params) {
        if (param.name && *param.name) add(param.name);
    }
    return S_OK;
}

HRESULT TableTypeInfo::GetIDsOfNames(const char16_t* const* names, uint32_t count, MEMBERID* ids) {
    // A coclass has no member names: every id becomes DISPID_UNKNOWN and the call fails with
    // DISP_E_UNKNOWNNAME.
    if (!table_) {
        if (!names || !ids) return E_POINTER;
        for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    return TableIDsOfNames(*table_, names, count, ids);
}

HRESULT TableTypeInfo::GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                        BSTR* helpFile) {
    const char* nameText = nullptr;
    const char* helpText = nullptr;
    // MEMBERID_NIL asks about the type itself, giving the name and help of the table or the
    // coclass.
    if (member == MEMBERID_NIL) {
        nameText = table_ ? table_->name : coClass_->name;
        helpText = table_ ? table_->help : coClass_->help;
    } else if (const DispatchMember* entry = FindMember(member)) {
        nameText = entry->name;
        helpText = entry->help;
    } else {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // No help context or help file is kept, so they come back as 0 and null.
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    // The name is given before the doc string. If the name cannot be allocated, the doc string is
    // left untouched.
    if (const HRESULT given = GiveText(nameText, name); Failed(given)) return given;
    return GiveText(helpText, docString);
}

HRESULT TableTypeInfo::GetRefTypeOfImplType(uint32_t index, HREFTYPE* reference) {
    if (!reference) return E_POINTER;
    if (!coClass_ || index >= coClass_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *reference = index;
    return S_OK;
}

HRESULT TableTypeInfo::GetImplTypeFlags(uint32_t index, int32_t* flags) {
    if (!flags) return E_POINTER;
    if (!coClass_ || index >= coClass_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = coClass_->interfaces[index].flags;
    return S_OK;
}

HRESULT TableTypeInfo::GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = nullptr;
    if (!coClass_ || reference >= coClass_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    // Resolves through the library, so the interface must also be among the library's interfaces,
    // or the call gives TYPE_E_ELEMENTNOTFOUND.
    ITypeInfo* info = library_.InfoOf(*coClass_->interfaces[reference].table);
    if (!info) return TYPE_E_ELEMENTNOTFOUND;
    info->AddRef();
    *typeInfo = info;
    return S_OK;
}

HRESULT TableTypeInfo::GetContainingTypeLib(ITypeLib** library, uint32_t* index) {
    if (!library) return E_POINTER;
    // The reference goes to the library itself, whose count this info shares.
    library_.AddRef();
    *library = &library_;
    if (index) *index = index_;
    return S_OK;
}

}  // namespace platform::com
