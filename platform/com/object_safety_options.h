#pragma once
// The state behind an object's IObjectSafety: which options it supports
// (fixed) and which are enabled (one set for all its interfaces). The
// object's IObjectSafety methods forward here with its own unknown, through
// which the interface asked about is checked.
//
// Threads: the object's.

#include <cstdint>

#include "platform/com/object_safety.h"

namespace platform::com {

class ObjectSafetyOptions {
public:
    explicit ObjectSafetyOptions(uint32_t supported) : supported_(supported) {}

    // E_POINTER for null outs; E_NOINTERFACE (both 0) when `object` does
    // not offer `iid`; else the supported and enabled options.
    HRESULT Get(IUnknown* object, const IID& iid, uint32_t* supported, uint32_t* enabled) const;
    // E_FAIL when `mask` holds an unsupported option; E_NOINTERFACE when
    // `object` does not offer `iid`; else the `mask` options := `enabled`.
    HRESULT Set(IUnknown* object, const IID& iid, uint32_t mask, uint32_t enabled);

    uint32_t Enabled() const { return enabled_; }

private:
    const uint32_t supported_;
    uint32_t enabled_ = 0;
};

}  // namespace platform::com
