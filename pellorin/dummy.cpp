/*
 * Implements the empty Dummy class. The constructor counts the object in the library's module and
 * binds IDispatch to IDummy's type information. The safety calls go to one options holder through
 * the controlling unknown. FindInterface names the interfaces the object answers.
 */
#include "pellorin/dummy.h"

#include "pellorin/control_classes.h"
#include "pellorin/pellorin_type_library.h"
#include "platform/com/com_object.h"

namespace pellorin {

using namespace platform::com;

CDummy::CDummy(IUnknown* outer)
    : ObjectRoot(outer, &PellorinModule()),
      TableDispatch<IDummy>(kDummyInterface, PellorinTypeLib().InfoOf(kDummyInterface)) {}

HRESULT CDummy::GetInterfaceSafetyOptions(const IID& iid, uint32_t* supported, uint32_t* enabled) {
    return safety_.Get(ControllingUnknown(), iid, supported, enabled);
}

HRESULT CDummy::SetInterfaceSafetyOptions(const IID& iid, uint32_t mask, uint32_t enabled) {
    return safety_.Set(ControllingUnknown(), iid, mask, enabled);
}

// IDispatch resolves to the IDummy pointer, so dispatch calls use IDummy's table; any other IID
// yields null.
void* CDummy::FindInterface(const IID& iid) {
    if (iid == IID_IDummy || iid == IID_IDispatch) return static_cast<IDummy*>(this);
    if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(this);
    return nullptr;
}

HRESULT CreateDummy(IUnknown* outer, const IID& iid, void** object) {
    return CreateComObject<CDummy>(outer, iid, object);
}

}  // namespace pellorin
