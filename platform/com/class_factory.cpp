/*
 * Carries out the class object's calls. QueryInterface returns the factory itself without counting
 * a reference, since its AddRef and Release do nothing. CreateInstance applies the aggregation
 * rules before calling the class's create function, and LockServer passes on to the library's
 * ModuleCounter. ServeClassFactory finds the factory by CLSID.
 */
#include "platform/com/class_factory.h"

namespace platform::com {

HRESULT ClassFactory::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Even a class that allows aggregation takes an outer only together with IID_IUnknown.
    if (outer && (aggregation_ == Aggregation::Refused || !(iid == IID_IUnknown))) return CLASS_E_NOAGGREGATION;
    const HRESULT result = create_(outer, iid, object);
    // The slot is cleared on failure, so a pointer left by the create function does not reach the
    // caller.
    if (Failed(result)) *object = nullptr;
    return result;
}

HRESULT ClassFactory::LockServer(bool lock) {
    if (lock) {
        module_.Lock();
    } else {
        module_.Unlock();
    }
    return S_OK;
}

HRESULT ServeClassFactory(std::span<ClassFactory* const> factories, const CLSID& clsid, const IID& iid,
                          void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (ClassFactory* factory : factories) {
        // The first factory with a matching CLSID answers. Its QueryInterface can still give
        // E_NOINTERFACE.
        if (factory->clsid() == clsid) return factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace platform::com
