// A stand-in for the player control in the launcher's registration test: a
// library serving the control's CLSID through the component registry, whose
// objects only count themselves. Tests read the counts through the two C
// functions below (dlsym on the library the registry loaded).
#include <atomic>

#include "launcher/player_installer.h"
#include "platform/com/library_class_object.h"

namespace {

using namespace platform::com;

std::atomic<int> g_created{0};
std::atomic<int> g_alive{0};

class FakeControl final : public IUnknown {
public:
    FakeControl() {
        ++g_created;
        ++g_alive;
    }
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (!(iid == IID_IUnknown)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override {
        const uint32_t left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    ~FakeControl() { --g_alive; }
    std::atomic<uint32_t> references_{0};
};

HRESULT CreateControl(const IID& iid, void** object) {
    FakeControl* control = new FakeControl();
    control->AddRef();
    const HRESULT result = control->QueryInterface(iid, object);
    control->Release();
    return result;
}

LibraryClassObject g_classObject(launcher::CLSID_KVDPlayerCtrl, &CreateControl);

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    return ServeClassObject(g_classObject, clsid, iid, object);
}

// Controls made, and controls not yet released.
__attribute__((visibility("default"))) int FakePlayerControlCreated() { return g_created; }
__attribute__((visibility("default"))) int FakePlayerControlAlive() { return g_alive; }

}  // extern "C"
