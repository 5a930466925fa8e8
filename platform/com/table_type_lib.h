#pragma once
// ITypeLib and ITypeInfo over a TypeLibrary. The library object and its
// type information live as long as the TableTypeLib: a static of the
// component library, whose reference counts do nothing, or a counted one
// (a library loaded from a file, load_type_lib.h), which ends its owner at
// its last release; a reference to any of its type information counts as
// one to the library. The descriptions handed out are built once and never
// freed by the Release* calls.
//
// The type information of an interface shows what its table says: for a
// dual interface (TKIND_INTERFACE) every function returns VT_HRESULT and the
// retval is its last parameter, an out-parameter typed VT_PTR to the value
// type; for an event interface (TKIND_DISPATCH) functions are FUNC_DISPATCH
// and return VT_VOID. A class's type information lists its interfaces
// through GetRefTypeOfImplType / GetImplTypeFlags / GetRefTypeInfo.
//
// Threads: any (nothing changes after construction).

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/com/type_info.h"
#include "platform/com/type_library.h"

namespace platform::com {

class TableTypeInfo;

class TableTypeLib final : public ITypeLib {
public:
    // Uncounted without `lastRelease`: lives as long as the process (or its
    // owner) keeps it. Counted with it: starts with one reference, its
    // creator's; the last Release calls `lastRelease`, which ends the
    // library and its owner.
    explicit TableTypeLib(const TypeLibrary& library, std::function<void()> lastRelease = {});
    ~TableTypeLib();
    TableTypeLib(const TableTypeLib&) = delete;
    TableTypeLib& operator=(const TableTypeLib&) = delete;

    // The type information of an interface or class of the library (no
    // reference added; null when it is not one of them).
    ITypeInfo* InfoOf(const DispatchInterface& table);
    ITypeInfo* InfoOfGuid(const GUID& guid);
    const TypeLibrary& Library() const { return library_; }
    const TLIBATTR* Attributes() const { return &attributes_; }

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetTypeInfoCount() override;
    HRESULT GetTypeInfo(uint32_t index, ITypeInfo** typeInfo) override;
    HRESULT GetTypeInfoType(uint32_t index, TYPEKIND* kind) override;
    HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** typeInfo) override;
    HRESULT GetLibAttr(TLIBATTR** attributes) override;
    HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* docString, uint32_t* helpContext,
                             BSTR* helpFile) override;
    void ReleaseTLibAttr(TLIBATTR*) override {}

private:
    const TypeLibrary& library_;
    // Empty for an uncounted library.
    std::function<void()> lastRelease_;
    std::atomic<uint32_t> references_{1};
    TLIBATTR attributes_;
    std::vector<std::unique_ptr<TableTypeInfo>> infos_;
};

}  // namespace platform::com
