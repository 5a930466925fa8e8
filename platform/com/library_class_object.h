#pragma once
// The class object of a component library that serves one class: it lives
// as long as the library (its reference count does nothing) and makes each
// object through the library's own function. The library's
// DllGetClassObject answers with ServeClassObject.

#include "platform/com/unknown.h"

namespace platform::com {

class LibraryClassObject final : public IClassFactory {
public:
    // Makes a new object and returns its `iid` interface (one reference).
    using Create = HRESULT (*)(const IID& iid, void** object);

    LibraryClassObject(const CLSID& clsid, Create create) : clsid_(clsid), create_(create) {}

    const CLSID& clsid() const { return clsid_; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(iid, object);
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    const CLSID clsid_;
    const Create create_;
};

// DllGetClassObject of a library with one class.
inline HRESULT ServeClassObject(LibraryClassObject& classObject, const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == classObject.clsid())) return CLASS_E_CLASSNOTAVAILABLE;
    return classObject.QueryInterface(iid, object);
}

}  // namespace platform::com
