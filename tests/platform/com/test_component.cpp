// A component library as the registry loads it: one class, CLSID_Adder.

#include <atomic>

#include "tests/platform/com/test_component.h"

namespace {

using namespace platform::com;

std::atomic<int> g_live{0};

class Adder final : public comtest::IAdder {
public:
    Adder() { ++g_live; }
    ~Adder() { --g_live; }
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == comtest::IID_IAdder) {
            AddRef();
            *object = static_cast<comtest::IAdder*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }
    int Add(int a, int b) override { return a + b; }
    int LiveObjects() override { return g_live.load(); }

private:
    std::atomic<uint32_t> references_{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The class object lives as long as the library.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Adder* adder = new Adder();
        const HRESULT result = adder->QueryInterface(iid, object);
        adder->Release();
        return result;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                             void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == comtest::CLSID_Adder)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}
