/*
 * Turns a page's values for one member into the DISPPARAMS and flags that IDispatch::Invoke takes.
 * Build first clears the previous arguments. It then checks the member's kind and argument count,
 * converts each in-value to its declared type into values_ in reverse order, and points each [out]
 * parameter at its own slot in outSlots_. Clear frees both vectors' VARIANTs, on failure and in
 * the destructor.
 */
#include "platform/web/dispatch_arguments.h"

#include "platform/web/page_value_conversion.h"

namespace platform::web {

using namespace platform::com;

DispatchArguments::~DispatchArguments() { Clear(); }

// Each VARIANT is cleared before the vectors are dropped, so converted texts and objects, and
// whatever a member wrote to an out slot, are freed; params_ is reset so it no longer points into
// the dropped vector.
void DispatchArguments::Clear() {
    for (VARIANT& value : values_) VariantClear(&value);
    for (VARIANT& slot : outSlots_) VariantClear(&slot);
    values_.clear();
    outSlots_.clear();
    params_ = DISPPARAMS{};
}

bool DispatchArguments::Build(const ControlMember& member, bool put, const std::vector<PageValue>& values,
                              std::string& error) {
    Clear();
    if (put) {
        if (!member.writable || values.size() != 1) {
            error = member.writable ? "a put takes one value" : member.name + " cannot be set";
            return false;
        }
        VARIANT& value = values_.emplace_back();
        // The value converts to the declared type without VT_BYREF, since a put passes it by
        // value.
        const HRESULT converted = PageValueToVariant(values[0], static_cast<VARTYPE>(member.valueType & ~VT_BYREF), value);
        if (converted != S_OK) {
            error = "the value for " + member.name + " does not convert";
            Clear();
            return false;
        }
        // A put passes its one value as the named argument DISPID_PROPERTYPUT; putId_ is a member
        // so rgdispidNamedArgs stays valid after Build returns.
        params_ = DISPPARAMS{values_.data(), &putId_, 1, 1};
        flags_ = DISPATCH_PROPERTYPUT;
        return true;
    }
    if (!member.method) {
        error = member.name + " is not a method";
        return false;
    }
    // InCount leaves out [out] parameters: a method (in a, out b, in c) takes two page values.
    if (values.size() != member.InCount()) {
        error = member.name + " takes " + std::to_string(member.InCount()) + " arguments, not " +
                std::to_string(values.size());
        return false;
    }
    // The slots must not move once pointed at.
    outSlots_.resize(member.parameters.size());
    values_.resize(member.parameters.size());
    size_t nextValue = 0;
    for (size_t i = 0; i < member.parameters.size(); ++i) {
        const ControlParameter& parameter = member.parameters[i];
        // Invoke takes arguments last first: with three parameters, parameter 0 goes to values_[2]
        // and parameter 2 to values_[0].
        VARIANT& argument = values_[member.parameters.size() - 1 - i];
        if (parameter.out) {
            // The slot is typed, so clearing it frees a text or an object
            // the member wrote there.
            VARIANT& slot = outSlots_[i];
            VariantInit(&slot);
            const VARTYPE type = static_cast<VARTYPE>(parameter.type & ~VT_BYREF);
            if (type == VT_VARIANT) {
                // A VARIANT-typed out parameter points at the whole slot; any other type points at
                // the slot's value bits, with slot.vt set to the bare type.
                argument = MakeByRef(VT_BYREF | VT_VARIANT, &slot);
            } else {
                slot.vt = type;
                argument = MakeByRef(static_cast<VARTYPE>(type | VT_BYREF), &slot.bits);
            }
            continue;
        }
        // nextValue counts only in-parameters, so the page's values fill them in order while out
        // parameters are skipped.
        if (PageValueToVariant(values[nextValue], parameter.type, argument) != S_OK) {
            error = "argument " + std::to_string(nextValue) + " of " + member.name + " does not convert";
            Clear();
            return false;
        }
        ++nextValue;
    }
    // A method call has no named arguments.
    params_ = DISPPARAMS{values_.data(), nullptr, static_cast<uint32_t>(values_.size()), 0};
    flags_ = DISPATCH_METHOD;
    return true;
}

}  // namespace platform::web
