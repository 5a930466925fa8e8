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

namespace platform::com {

class ControlEventSink : public ObjectRoot, public IDispatch {
public:
    using Handler = std::function<void(DISPID event, const DISPPARAMS& params)>;

    ControlEventSink(IUnknown* outer, const IID& events, Handler handler);

    void Detach() { handler_ = nullptr; }

    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID member, const IID& iid, LCID locale, uint16_t flags,
                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        uint32_t* argumentError) override;

protected:
    void* FindInterface(const IID& iid) override;

private:
    const IID events_;
    Handler handler_;
};

}  // namespace platform::com
