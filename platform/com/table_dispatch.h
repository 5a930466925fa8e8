#pragma once
// IDispatch served from a DispatchInterface table (dispatch_table.h).
//
// InvokeFromTable is the whole of Invoke's rules:
//   - `iid` must be IID_NULL (DISP_E_UNKNOWNINTERFACE); `params` must be
//     given (E_INVALIDARG).
//   - A member matches when its kind is among `flags`: a method takes
//     DISPATCH_METHOD, a getter DISPATCH_PROPERTYGET (a script's
//     METHOD | PROPERTYGET reaches both), a put DISPATCH_PROPERTYPUT with
//     its value as the named argument DISPID_PROPERTYPUT
//     (DISP_E_PARAMNOTFOUND without it). No member with the id:
//     DISP_E_MEMBERNOTFOUND, as for an id whose kinds do not match.
//   - Other named arguments: DISP_E_NONAMEDARGS. Argument count other than
//     the parameters less the retval: DISP_E_BADPARAMCOUNT.
//   - Each in-argument is converted to its declared type
//     (VariantChangeType); an out-argument must be a BYREF of its type or of
//     VARIANT. A failure returns the conversion's code with *argumentError
//     := the argument's index in rgvarg.
//   - The retval goes to *result (null is fine: it is dropped); a member
//     without one leaves *result EMPTY.
//   - A failing member gives DISP_E_EXCEPTION with its code in
//     exception->scode (when `exception` is given).
//
// Threads: as the object served.

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"

namespace platform::com {

HRESULT InvokeFromTable(const DispatchInterface& table, IDispatch* self, DISPID member, const IID& iid,
                        uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        uint32_t* argumentError);

// IDispatch for `Interface` (an interface deriving from IDispatch) from a
// table; the object derives from TableDispatch<Interface> and implements
// the interface's own methods and IUnknown (com_object.h).
template <class Interface>
class TableDispatch : public Interface {
public:
    // `typeInfo` (may be null: no type information offered) must outlive
    // the object; the table too.
    TableDispatch(const DispatchInterface& table, ITypeInfo* typeInfo) : table_(table), typeInfo_(typeInfo) {}

    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = typeInfo_ ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** typeInfo) override;
    HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count, LCID,
                          DISPID* ids) override {
        if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        return TableIDsOfNames(table_, names, count, ids);
    }
    HRESULT Invoke(DISPID member, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, uint32_t* argumentError) override {
        return InvokeFromTable(table_, this, member, iid, flags, params, result, exception, argumentError);
    }

    const DispatchInterface& DispatchTable() const { return table_; }

private:
    const DispatchInterface& table_;
    ITypeInfo* const typeInfo_;
};

HRESULT GiveTypeInfo(ITypeInfo* typeInfo, uint32_t index, ITypeInfo** out);

template <class Interface>
HRESULT TableDispatch<Interface>::GetTypeInfo(uint32_t index, LCID, ITypeInfo** typeInfo) {
    return GiveTypeInfo(typeInfo_, index, typeInfo);
}

}  // namespace platform::com
