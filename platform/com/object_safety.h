#pragma once
// IObjectSafety: what a page may do with a control without asking the user.

#include <cstdint>

#include "platform/com/unknown.h"

namespace platform::com {

// {CB5BDC81-93C1-11CF-8F20-00805F2CD064}
inline constexpr IID IID_IObjectSafety{0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};

inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

class IObjectSafety : public IUnknown {
public:
    // The options the object supports and has enabled for `iid`;
    // E_NOINTERFACE for an interface it does not offer.
    virtual HRESULT GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) = 0;
    // Sets the `mask` options to `enabled`; E_FAIL when one is unsupported.
    virtual HRESULT SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

}  // namespace platform::com
