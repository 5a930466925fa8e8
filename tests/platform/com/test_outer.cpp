#include "tests/platform/com/test_outer.h"

namespace comtest {

using namespace platform::com;

HRESULT TestOuter::Aggregate(Create create) {
    return create(this, IID_IUnknown, reinterpret_cast<void**>(&inner_));
}

HRESULT TestOuter::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOuterOnly) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (!inner_) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return inner_->QueryInterface(iid, object);
}

uint32_t TestOuter::Release() {
    const uint32_t left = --references_;
    if (left == 0) {
        // As an aggregating object must: one extra reference so that the
        // inner object's teardown cannot bring it here again.
        references_ = 1;
        if (inner_) inner_->Release();
        --live;
        delete this;
    }
    return left;
}

}  // namespace comtest
