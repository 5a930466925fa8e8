#pragma once
// ComObject<T>: the most-derived class of every component object (T derives
// from ObjectRoot and its interfaces; see object_root.h). It gives all of
// T's interfaces one IUnknown, the controlling unknown.
//
// CreateComObject makes one the way a class factory must:
//   - `outer` given: `iid` must be IID_IUnknown (else CLASS_E_NOAGGREGATION)
//     and the result is the inner unknown, which the outer owns;
//   - otherwise the result is the `iid` interface (E_NOINTERFACE and no
//     object when T does not offer it).
// T's constructor takes (IUnknown* outer, args...).

#include <new>
#include <utility>

#include "platform/com/object_root.h"

namespace platform::com {

template <class T>
class ComObject final : public T {
public:
    using T::T;

    HRESULT QueryInterface(const IID& iid, void** object) override {
        return this->ControllingUnknown()->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return this->ControllingUnknown()->AddRef(); }
    uint32_t Release() override { return this->ControllingUnknown()->Release(); }
};

template <class T, class... Args>
HRESULT CreateComObject(IUnknown* outer, const IID& iid, void** object, Args&&... args) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    auto* created = new (std::nothrow) ComObject<T>(outer, std::forward<Args>(args)...);
    if (!created) return E_OUTOFMEMORY;
    IUnknown* inner = created->InnerUnknown();
    inner->AddRef();
    const HRESULT result = inner->QueryInterface(iid, object);
    inner->Release();  // deletes the object when the query failed
    return result;
}

}  // namespace platform::com
