// A component library as the registry loads it: one class, CLSID_Adder.

#include <atomic>

#include "platform/com/library_class_object.h"
#include "tests/platform/com/test_component.h"

namespace {

using namespace platform::com;

// Counts Adder objects currently alive. The constructor increments it, the destructor decrements
// it, and LiveObjects reports it so a test can see whether the library still holds objects.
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
    // The count starts at 1, which is the reference held by whoever called new.
    std::atomic<uint32_t> references_{1};
};

HRESULT CreateAdder(const IID& iid, void** object) {
    // On success QueryInterface raises the count to 2 and Release drops the creation reference,
    // leaving the caller exactly one. On failure the Release reaches zero and deletes the object,
    // and *object has already been set to null.
    Adder* adder = new Adder();
    const HRESULT result = adder->QueryInterface(iid, object);
    adder->Release();
    return result;
}

LibraryClassObject g_classObject(comtest::CLSID_Adder, CreateAdder);

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                             void** object) {
    return ServeClassObject(g_classObject, clsid, iid, object);
}
