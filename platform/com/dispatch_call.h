#pragma once
// One call through a dispatch table: the arguments already converted to the
// types the table declares, in declaration order, for the member's handler.
// In-parameters are read by value (I4(0), Bstr(1), ...); out-parameters,
// the retval included, are written through the pointer (OutBool(0), ...),
// which always points at valid storage.
//
// An accessor of the wrong type for the declared parameter is a fault in
// the table's handler: it aborts (tests and fuzzing find it at once).

#include <cstdint>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace platform::com {

struct DispatchMember;

class DispatchCall {
public:
    explicit DispatchCall(const DispatchMember& member);
    ~DispatchCall();
    DispatchCall(const DispatchCall&) = delete;
    DispatchCall& operator=(const DispatchCall&) = delete;

    int16_t I2(size_t index) const;
    int32_t I4(size_t index) const;
    uint32_t UI4(size_t index) const;
    double R8(size_t index) const;
    VARIANT_BOOL Bool(size_t index) const;
    // Null reads as empty text; the call keeps ownership.
    BSTR Bstr(size_t index) const;
    IDispatch* Dispatch(size_t index) const;
    IUnknown* Unknown(size_t index) const;

    int16_t* OutI2(size_t index);
    int32_t* OutI4(size_t index);
    uint32_t* OutUI4(size_t index);
    double* OutR8(size_t index);
    VARIANT_BOOL* OutBool(size_t index);
    // The handler stores a new BSTR (or an added reference) here; the
    // caller of the call takes it over.
    BSTR* OutBstr(size_t index);
    IDispatch** OutDispatch(size_t index);
    IUnknown** OutUnknown(size_t index);

    // For the dispatcher: the value slot of parameter `index` (for an
    // out-parameter, the slot its pointer points at).
    VARIANT& Slot(size_t index) { return slots_[index]; }

private:
    const VARIANT& Checked(size_t index, VARTYPE type) const;
    void* OutChecked(size_t index, VARTYPE type);

    const DispatchMember& member_;
    std::vector<VARIANT> slots_;
};

}  // namespace platform::com
