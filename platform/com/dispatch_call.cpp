/*
 * Holds one VARIANT slot per declared parameter of a dispatch member and gives the member's
 * handler typed access to those slots. Each accessor checks its type against the table's
 * declaration before it touches a slot. In-parameter readers return the slot's field;
 * out-parameter writers return the address of the slot's own storage, which the dispatcher reads
 * back through Slot. The destructor clears every slot, freeing what it holds.
 */
#include "platform/com/dispatch_call.h"

#include <cstdio>
#include <cstdlib>

#include "platform/com/dispatch_table.h"

namespace platform::com {

DispatchCall::DispatchCall(const DispatchMember& member) : member_(member), slots_(member.params.size()) {}

DispatchCall::~DispatchCall() {
    for (VARIANT& slot : slots_) VariantClear(&slot);
}

const VARIANT& DispatchCall::Checked(size_t index, VARTYPE type) const {
    // An index past the declared parameters is caught here as well, before slots_ is indexed.
    if (index >= slots_.size() || member_.params[index].type != type) {
        std::fprintf(stderr, "dispatch table of %s: parameter %zu read as type %u\n", member_.name, index, type);
        std::abort();
    }
    return slots_[index];
}

void* DispatchCall::OutChecked(size_t index, VARTYPE type) {
    // The slot holds the value; the handler writes it through this pointer.
    Checked(index, static_cast<VARTYPE>(type | VT_BYREF));
    return &slots_[index].bits;
}

int16_t DispatchCall::I2(size_t index) const { return Checked(index, VT_I2).iVal; }
int32_t DispatchCall::I4(size_t index) const { return Checked(index, VT_I4).lVal; }
uint32_t DispatchCall::UI4(size_t index) const { return Checked(index, VT_UI4).ulVal; }
double DispatchCall::R8(size_t index) const { return Checked(index, VT_R8).dblVal; }
VARIANT_BOOL DispatchCall::Bool(size_t index) const { return Checked(index, VT_BOOL).boolVal; }
BSTR DispatchCall::Bstr(size_t index) const { return Checked(index, VT_BSTR).bstrVal; }
IDispatch* DispatchCall::Dispatch(size_t index) const { return Checked(index, VT_DISPATCH).pdispVal; }
IUnknown* DispatchCall::Unknown(size_t index) const { return Checked(index, VT_UNKNOWN).punkVal; }

int16_t* DispatchCall::OutI2(size_t index) { return static_cast<int16_t*>(OutChecked(index, VT_I2)); }
int32_t* DispatchCall::OutI4(size_t index) { return static_cast<int32_t*>(OutChecked(index, VT_I4)); }
uint32_t* DispatchCall::OutUI4(size_t index) { return static_cast<uint32_t*>(OutChecked(index, VT_UI4)); }
double* DispatchCall::OutR8(size_t index) { return static_cast<double*>(OutChecked(index, VT_R8)); }
VARIANT_BOOL* DispatchCall::OutBool(size_t index) { return static_cast<VARIANT_BOOL*>(OutChecked(index, VT_BOOL)); }
BSTR* DispatchCall::OutBstr(size_t index) { return static_cast<BSTR*>(OutChecked(index, VT_BSTR)); }
IDispatch** DispatchCall::OutDispatch(size_t index) { return static_cast<IDispatch**>(OutChecked(index, VT_DISPATCH)); }
IUnknown** DispatchCall::OutUnknown(size_t index) { return static_cast<IUnknown**>(OutChecked(index, VT_UNKNOWN)); }

}  // namespace platform::com
