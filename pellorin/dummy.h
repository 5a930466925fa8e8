#pragma once
// CDummy: the library's empty class Dummy. It offers IDummy (no members),
// IDispatch over it with type information, and IObjectSafety (safe for
// untrusted callers only); it is aggregatable. Nothing in the suite uses it:
// it exists to be registered beside the control. Created through
// CreateDummy (control_classes.h).
//
// Threads: the creating thread's.

#include "pellorin/player_interfaces.h"
#include "platform/com/object_root.h"
#include "platform/com/object_safety.h"
#include "platform/com/object_safety_options.h"
#include "platform/com/table_dispatch.h"

namespace pellorin {

class CDummy : public platform::com::ObjectRoot,
               public platform::com::TableDispatch<IDummy>,
               public platform::com::IObjectSafety {
public:
    explicit CDummy(platform::com::IUnknown* outer);

    platform::com::HRESULT GetInterfaceSafetyOptions(const platform::com::IID& iid, uint32_t* supported,
                                                     uint32_t* enabled) override;
    platform::com::HRESULT SetInterfaceSafetyOptions(const platform::com::IID& iid, uint32_t mask,
                                                     uint32_t enabled) override;

protected:
    void* FindInterface(const platform::com::IID& iid) override;

private:
    platform::com::ObjectSafetyOptions safety_{platform::com::INTERFACESAFE_FOR_UNTRUSTED_CALLER};
};

}  // namespace pellorin
