/*
 * Finds an object's default event interface through its class information. It keeps one sink
 * connected to one connection point, holding the point and cookie so that Disconnect undoes
 * exactly that Advise.
 */
#include "platform/com/event_connection.h"

#include "platform/com/class_info.h"

namespace platform::com {

HRESULT DefaultEventInterface(IUnknown* object, IID* events) {
    if (!object || !events) return E_POINTER;
    ComPtr<IProvideClassInfo2> classInfo;
    const HRESULT result = object->QueryInterface(IID_IProvideClassInfo2, classInfo.PutVoid());
    if (Failed(result)) return result;
    return classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, events);
}

HRESULT EventConnection::Connect(IUnknown* object, const IID& events, IUnknown* sink) {
    // Any earlier connection is dropped first, so after a failure nothing stays connected.
    Disconnect();
    if (!object || !sink) return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT result = object->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> point;
    if (Succeeded(result)) {
        result = container->FindConnectionPoint(events, point.Put());
    }
    uint32_t cookie = 0;
    if (Succeeded(result)) result = point->Advise(sink, &cookie);
    // The point and cookie are stored only when every step succeeded; otherwise the first failing
    // step's code is returned.
    if (Failed(result)) return result;
    point_ = point;
    cookie_ = cookie;
    return S_OK;
}

void EventConnection::Disconnect() {
    if (!point_) return;
    point_->Unadvise(cookie_);
    point_.Reset();
    cookie_ = 0;
}

}  // namespace platform::com
