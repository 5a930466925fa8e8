#pragma once
// ConnectionPoint: one source interface's connection point, a member of the
// object that raises the events (the container). Its reference count is the
// container's, so it lives exactly as long as the object.
//
// Firing is safe against whatever a sink does in its event: Fire holds a
// reference on the container for the whole call and walks a snapshot of the
// sinks taken when it starts (each held by a reference), so a sink may
// unadvise itself or others, advise new sinks, or release the last
// reference on the source; every sink of the snapshot is still called, new
// ones from the next event on. A member that fires several events holds a
// reference of its own across all of them.
//
// Threads: the container's (an object stays on its creating thread).

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/connectable.h"
#include "platform/com/dispatch.h"

namespace platform::com {

class ConnectionPoint final : public IConnectionPoint {
public:
    // `container` is the owning object's interface (outlives this point);
    // `iid` the source interface, which must derive from IDispatch for
    // Fire (a dispinterface).
    ConnectionPoint(IConnectionPointContainer& container, const IID& iid) : container_(container), iid_(iid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    const IID& Iid() const { return iid_; }
    size_t SinkCount() const { return sinks_.size(); }

    // Calls IDispatch::Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
    // DISPATCH_METHOD, arguments) on each sink in the order connected; no
    // result, exception or argument-error pointers. `arguments` are in
    // reverse order, as Invoke takes them. Returns the last sink's result
    // (S_OK without sinks).
    HRESULT Fire(DISPID id, std::span<VARIANT> arguments);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override { return container_.AddRef(); }
    uint32_t Release() override { return container_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

private:
    struct Connection {
        uint32_t cookie;
        IUnknown* sink;  // the source interface of the sink; one reference
    };

    IConnectionPointContainer& container_;
    const IID iid_;
    std::vector<Connection> sinks_;
    uint32_t lastCookie_ = 0;
};

// FindConnectionPoint over a container's points.
HRESULT FindConnectionPointIn(std::span<ConnectionPoint* const> points, const IID& iid, IConnectionPoint** point);

}  // namespace platform::com
