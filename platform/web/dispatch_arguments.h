#pragma once
// DispatchArguments: a page's call or put of one member, checked and
// converted for IDispatch::Invoke. The page must pass exactly the member's
// in-parameters (fewer or more is an error: the original control declares
// no optional ones), each convertible to its declared type
// (page_value_conversion.h); an [out] parameter that is not the retval
// gets a slot of its own, dropped after the call. A put needs a writable
// property and one value.
//
// The arguments are held in Invoke's reverse order and freed with the
// object.

#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/web/control_members.h"
#include "platform/web/page_message.h"

namespace platform::web {

class DispatchArguments {
public:
    DispatchArguments() = default;
    ~DispatchArguments();
    DispatchArguments(const DispatchArguments&) = delete;
    DispatchArguments& operator=(const DispatchArguments&) = delete;

    // Fills the arguments of `member` from the page's `values`, for a call
    // (`put` false) or a put. False, with the reason in `error`, when the
    // page's values do not fit the member.
    bool Build(const ControlMember& member, bool put, const std::vector<PageValue>& values, std::string& error);

    // For Invoke; valid until the object goes or is built again.
    com::DISPPARAMS* Params() { return &params_; }
    uint16_t Flags() const { return flags_; }

private:
    void Clear();

    std::vector<com::VARIANT> values_;   // reverse order
    std::vector<com::VARIANT> outSlots_;  // what the [out] parameters point at
    com::DISPID putId_ = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params_;
    uint16_t flags_ = com::DISPATCH_METHOD;
};

}  // namespace platform::web
