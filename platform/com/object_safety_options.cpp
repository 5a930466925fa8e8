/*
 * Keeps the state behind IObjectSafety. Get and Set first ask the object through Offers whether it
 * answers QueryInterface for the interface, then report or change one enabled set shared by every
 * interface.
 */
#include "platform/com/object_safety_options.h"

namespace platform::com {
namespace {

bool Offers(IUnknown* object, const IID& iid) {
    void* found = nullptr;
    if (!object || Failed(object->QueryInterface(iid, &found)) || !found) return false;
    // The successful query handed back a reference, which is released here.
    static_cast<IUnknown*>(found)->Release();
    return true;
}

}  // namespace

HRESULT ObjectSafetyOptions::Get(IUnknown* object, const IID& iid, uint32_t* supported, uint32_t* enabled) const {
    if (!supported || !enabled) return E_POINTER;
    *supported = 0;
    *enabled = 0;
    if (!Offers(object, iid)) return E_NOINTERFACE;
    *supported = supported_;
    *enabled = enabled_;
    return S_OK;
}

HRESULT ObjectSafetyOptions::Set(IUnknown* object, const IID& iid, uint32_t mask, uint32_t enabled) {
    if (mask & ~supported_) return E_FAIL;
    if (!Offers(object, iid)) return E_NOINTERFACE;
    // Only the mask bits change: enabled_ 0x1, mask 0x2, enabled 0x3 gives 0x1 | 0x2 = 0x3.
    enabled_ = (enabled_ & ~mask) | (enabled & mask);
    return S_OK;
}

}  // namespace platform::com
