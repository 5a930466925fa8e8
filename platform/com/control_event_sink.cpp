/*
 * Implements a dispatch sink without type information. It forwards each Invoke's member id and
 * parameters to a replaceable handler and reports success whatever the handler does.
 */
#include "platform/com/control_event_sink.h"

namespace platform::com {

ControlEventSink::ControlEventSink(IUnknown* outer, const IID& events, Handler handler)
    : ObjectRoot(outer), events_(events), handler_(std::move(handler)) {}

HRESULT ControlEventSink::GetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT ControlEventSink::Invoke(DISPID member, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*,
                                 EXCEPINFO*, uint32_t*) {
    if (!handler_) return S_OK;
    // Used when the caller passes null parameters, so the handler always gets a reference to zero
    // arguments.
    static const DISPPARAMS kNone;
    // The handler may release the host; keep it alive for the call.
    const Handler handler = handler_;
    handler(member, params ? *params : kNone);
    return S_OK;
}

void* ControlEventSink::FindInterface(const IID& iid) {
    if (iid == IID_IDispatch || iid == events_) return static_cast<IDispatch*>(this);
    return nullptr;
}

}  // namespace platform::com
