#pragma once
// EventConnection: a host's sink connected to an object's event interface
// through the object's connection point for it; disconnected by Disconnect
// or when the connection goes. DefaultEventInterface finds the interface a
// control raises its events on (IProvideClassInfo2's default source).
//
// Threads: the object's.

#include <cstdint>

#include "platform/com/com_ptr.h"
#include "platform/com/connectable.h"

namespace platform::com {

// The IID of `object`'s default event interface; the failure of the first
// step that fails (E_NOINTERFACE without IProvideClassInfo2).
HRESULT DefaultEventInterface(IUnknown* object, IID* events);

class EventConnection {
public:
    EventConnection() = default;
    ~EventConnection() { Disconnect(); }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;

    // Advises `sink` on `object`'s connection point for `events`; what was
    // connected before is disconnected first.
    HRESULT Connect(IUnknown* object, const IID& events, IUnknown* sink);
    void Disconnect();
    bool Connected() const { return static_cast<bool>(point_); }

private:
    ComPtr<IConnectionPoint> point_;
    uint32_t cookie_ = 0;
};

}  // namespace platform::com
