/*
 * Wraps the two IDispatch calls the host makes by name. Each looks up the member's DISPID through
 * MemberId, then calls Invoke without asking for exception or argument-error output.
 */
#include "tools/control_host/script_calls.h"

#include <string>

namespace control_host {

namespace com = platform::com;

namespace {

com::HRESULT MemberId(com::IDispatch* object, std::u16string_view name, com::DISPID* id) {
    const std::u16string text(name);
    const char16_t* names[] = {text.c_str()};
    return object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, id);
}

}  // namespace

com::HRESULT PutProperty(com::IDispatch* object, std::u16string_view name, com::VARIANT value) {
    com::DISPID id = com::DISPID_UNKNOWN;
    com::HRESULT result = MemberId(object, name, &id);
    if (com::Succeeded(result)) {
        com::DISPID named = com::DISPID_PROPERTYPUT;
        // One argument, also named as DISPID_PROPERTYPUT, which IDispatch needs in order to take
        // it as the property's new value.
        com::DISPPARAMS params{&value, &named, 1, 1};
        result = object->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYPUT, &params,
                                nullptr, nullptr, nullptr);
    }
    // The value belongs to this call and is cleared whether or not the lookup or the put
    // succeeded, so a BSTR inside it is freed here rather than by the caller.
    com::VariantClear(&value);
    return result;
}

com::HRESULT CallMethod(com::IDispatch* object, std::u16string_view name, com::VARIANT* result) {
    com::DISPID id = com::DISPID_UNKNOWN;
    const com::HRESULT found = MemberId(object, name, &id);
    if (com::Failed(found)) return found;
    com::DISPPARAMS params{};
    // No arguments; both flags let a member that is a property answer as a method would.
    return object->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                          com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, &params, result, nullptr, nullptr);
}

}  // namespace control_host
