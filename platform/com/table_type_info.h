/*
 * Declares the ITypeInfo of one entry of a TableTypeLib, either an interface table or a coclass
 * depending on the constructor used, with one of table_ and coClass_ set. All descriptions are
 * built during construction and kept as members. GetTypeAttr and GetFuncDesc therefore return
 * pointers into the object, and the Release* methods do nothing.
 */
#pragma once
// ITypeInfo of one interface or class of a TableTypeLib (table_type_lib.h
// says what it shows). Made by the library, which owns it.

#include <vector>

#include "platform/com/type_info.h"
#include "platform/com/type_library.h"

namespace platform::com {

class TableTypeLib;

class TableTypeInfo final : public ITypeInfo {
public:
    TableTypeInfo(TableTypeLib& library, uint32_t index, const DispatchInterface& table);
    TableTypeInfo(TableTypeLib& library, uint32_t index, const CoClassEntry& coClass);
    // Not copyable: functions_ holds pointers into parameters_, and the library hands out this
    // object's address.
    TableTypeInfo(const TableTypeInfo&) = delete;
    TableTypeInfo& operator=(const TableTypeInfo&) = delete;

    const DispatchInterface* Interface() const { return table_; }
    const TYPEATTR& Attributes() const { return attributes_; }

    HRESULT QueryInterface(const IID& iid, void** object) override;
    // References count for the library that holds it.
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetTypeAttr(TYPEATTR** attributes) override;
    HRESULT GetFuncDesc(uint32_t index, FUNCDESC** description) override;
    HRESULT GetNames(MEMBERID member, BSTR* names, uint32_t maxNames, uint32_t* count) override;
    HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, uint32_t* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetRefTypeOfImplType(uint32_t index, HREFTYPE* reference) override;
    HRESULT GetImplTypeFlags(uint32_t index, int32_t* flags) override;
    HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo** typeInfo) override;
    HRESULT GetContainingTypeLib(ITypeLib** library, uint32_t* index) override;
    void ReleaseTypeAttr(TYPEATTR*) override {}
    void ReleaseFuncDesc(FUNCDESC*) override {}

private:
    void DescribeFunctions();
    const DispatchMember* FindMember(MEMBERID member) const;

    TableTypeLib& library_;
    // The info's position among the library's infos, returned by GetContainingTypeLib.
    const uint32_t index_;
    const DispatchInterface* const table_ = nullptr;
    const CoClassEntry* const coClass_ = nullptr;
    TYPEATTR attributes_;
    std::vector<FUNCDESC> functions_;
    // Filled once before functions_. Resizing it afterwards would leave the FUNCDESC parameter
    // pointers dangling.
    std::vector<std::vector<ELEMDESC>> parameters_;
};

}  // namespace platform::com
