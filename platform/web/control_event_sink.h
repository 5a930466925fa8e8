#pragma once
// ControlEventSink: the IDispatch a hosted control raises its events on. It
// answers the control's event interface (its IID read at run time) and
// hands each event, by dispid with Invoke's arguments, to its handler;
// after Detach() events are dropped (the control may hold the sink a little
// longer than its host).
//
// Threads: the control's.

#include <functional>

#include "platform/com/dispatch.h"
#include "platform/com/object_root.h"

namespace platform::web {

class ControlEventSink : public com::ObjectRoot, public com::IDispatch {
public:
    using Handler = std::function<void(com::DISPID event, const com::DISPPARAMS& params)>;

    ControlEventSink(com::IUnknown* outer, const com::IID& events, Handler handler);

    void Detach() { handler_ = nullptr; }

    com::HRESULT GetTypeInfoCount(uint32_t* count) override;
    com::HRESULT GetTypeInfo(uint32_t, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(const com::IID&, const char16_t* const*, uint32_t, com::LCID, com::DISPID*) override {
        return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID member, const com::IID& iid, com::LCID locale, uint16_t flags,
                        com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                        uint32_t* argumentError) override;

protected:
    void* FindInterface(const com::IID& iid) override;

private:
    const com::IID events_;
    Handler handler_;
};

}  // namespace platform::web
