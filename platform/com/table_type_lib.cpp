/*
 * Implements ITypeLib over a TypeLibrary. The constructor copies the library's identity into
 * TLIBATTR and makes one TableTypeInfo per interface, then one per class, numbered in that order.
 * Lookups scan that list by table address or by GUID. Counting is real only when a lastRelease
 * callback is given, and the last Release hands control to it.
 */
#include "platform/com/table_type_lib.h"

#include "platform/com/table_type_info.h"

namespace platform::com {

TableTypeLib::TableTypeLib(const TypeLibrary& library, std::function<void()> lastRelease)
    : library_(library), lastRelease_(std::move(lastRelease)) {
    attributes_.guid = library.libid;
    attributes_.lcid = library.lcid;
    attributes_.wMajorVerNum = library.majorVersion;
    attributes_.wMinorVerNum = library.minorVersion;
    // Interfaces take indexes 0 to n-1 and classes follow. Two interfaces and one class, for
    // example, give the class index 2; GetTypeInfo uses the same order.
    uint32_t index = 0;
    for (const DispatchInterface* table : library.interfaces) {
        infos_.push_back(std::make_unique<TableTypeInfo>(*this, index++, *table));
    }
    for (const CoClassEntry& coClass : library.classes) {
        infos_.push_back(std::make_unique<TableTypeInfo>(*this, index++, coClass));
    }
}

TableTypeLib::~TableTypeLib() = default;

uint32_t TableTypeLib::AddRef() {
    // An uncounted library reports the constants 2 and 1 and never reaches zero, so no caller ever
    // sees a last release.
    if (!lastRelease_) return 2;
    return references_.fetch_add(1) + 1;
}

uint32_t TableTypeLib::Release() {
    if (!lastRelease_) return 1;
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) {
        // The call ends this object: nothing of it is touched afterwards.
        const std::function<void()> end = std::move(lastRelease_);
        end();
    }
    return left;
}

ITypeInfo* TableTypeLib::InfoOf(const DispatchInterface& table) {
    for (const auto& info : infos_) {
        if (info->Interface() == &table) return info.get();
    }
    return nullptr;
}

ITypeInfo* TableTypeLib::InfoOfGuid(const GUID& guid) {
    for (const auto& info : infos_) {
        // Interface and class GUIDs are searched together, and the first match in index order
        // wins.
        if (info->Attributes().guid == guid) return info.get();
    }
    return nullptr;
}

HRESULT TableTypeLib::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITypeLib) {
        *object = static_cast<ITypeLib*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

uint32_t TableTypeLib::GetTypeInfoCount() { return static_cast<uint32_t>(infos_.size()); }

HRESULT TableTypeLib::GetTypeInfo(uint32_t index, ITypeInfo** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = nullptr;
    if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *typeInfo = infos_[index].get();
    // The returned info counts its reference against the library, so this AddRef pairs with the
    // caller's later Release on the info.
    AddRef();
    return S_OK;
}

HRESULT TableTypeLib::GetTypeInfoType(uint32_t index, TYPEKIND* kind) {
    if (!kind) return E_POINTER;
    if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = infos_[index]->Attributes().typekind;
    return S_OK;
}

HRESULT TableTypeLib::GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = InfoOfGuid(guid);
    if (!*typeInfo) return TYPE_E_ELEMENTNOTFOUND;
    AddRef();
    return S_OK;
}

HRESULT TableTypeLib::GetLibAttr(TLIBATTR** attributes) {
    if (!attributes) return E_POINTER;
    *attributes = &attributes_;
    return S_OK;
}

HRESULT TableTypeLib::GetDocumentation(int32_t index, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                       BSTR* helpFile) {
    // -1 asks about the library itself. Any other valid index is passed on to that type info's own
    // description of itself.
    if (index == -1) {
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        if (name) *name = Bstr::FromUtf8(library_.name ? library_.name : "").Detach();
        if (docString) *docString = Bstr::FromUtf8(library_.help ? library_.help : "").Detach();
        return S_OK;
    }
    if (index < 0 || static_cast<size_t>(index) >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    return infos_[index]->GetDocumentation(MEMBERID_NIL, name, docString, helpContext, helpFile);
}

}  // namespace platform::com
