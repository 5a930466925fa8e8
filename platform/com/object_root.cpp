#include "platform/com/object_root.h"

namespace platform::com {
namespace {

// Set while the object is being destroyed: far from 0, so that AddRef and
// Release made by the destructor (handing itself out, a sink letting go)
// never reach 0 again.
constexpr uint32_t kDestroying = 0x40000000;

}  // namespace

ObjectRoot::ObjectRoot(IUnknown* outer, ModuleCounter* module) : outer_(outer), module_(module) {
    if (module_) module_->ObjectCreated();
}

ObjectRoot::~ObjectRoot() {
    if (module_) module_->ObjectDestroyed();
}

HRESULT ObjectRoot::Inner::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown) {
        // The identity: the non-delegating unknown, counted here.
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    void* found = owner_.FindInterface(iid);
    *object = found;
    if (!found) return E_NOINTERFACE;
    // Every interface's IUnknown goes to the controlling unknown: an
    // aggregated object's references are the outer's.
    owner_.ControllingUnknown()->AddRef();
    return S_OK;
}

uint32_t ObjectRoot::Inner::AddRef() { return ++owner_.references_; }

uint32_t ObjectRoot::Inner::Release() {
    const uint32_t left = --owner_.references_;
    if (left == 0) {
        owner_.references_ = kDestroying;
        delete &owner_;
    }
    return left;
}

}  // namespace platform::com
