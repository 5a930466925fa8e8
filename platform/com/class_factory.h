#pragma once
// The class object of one class of a component library: makes its objects,
// counts server locks in the library's ModuleCounter, and lives as long as
// the library (its reference count does nothing). The library's
// DllGetClassObject answers with ServeClassFactory.

#include <span>

#include "platform/com/module_counter.h"
#include "platform/com/unknown.h"

namespace platform::com {

class ClassFactory final : public IClassFactory {
public:
    // Makes a new object, aggregated in `outer` when given (then `iid` is
    // IID_IUnknown), and returns its `iid` interface: CreateComObject<T>.
    using Create = HRESULT (*)(IUnknown* outer, const IID& iid, void** object);
    enum class Aggregation { Refused, Allowed };

    ClassFactory(const CLSID& clsid, ModuleCounter& module, Create create, Aggregation aggregation)
        : clsid_(clsid), module_(module), create_(create), aggregation_(aggregation) {}

    const CLSID& clsid() const { return clsid_; }

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    // E_POINTER for a null `object`; CLASS_E_NOAGGREGATION for an `outer`
    // when the class refuses aggregation or `iid` is not IID_IUnknown.
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
    HRESULT LockServer(bool lock) override;

private:
    const CLSID clsid_;
    ModuleCounter& module_;
    const Create create_;
    const Aggregation aggregation_;
};

// DllGetClassObject of a library with these classes: the factory's `iid`
// interface, or CLASS_E_CLASSNOTAVAILABLE.
HRESULT ServeClassFactory(std::span<ClassFactory* const> factories, const CLSID& clsid, const IID& iid,
                          void** object);

}  // namespace platform::com
