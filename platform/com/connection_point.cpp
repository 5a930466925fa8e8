/*
 * Implements a connection point that keeps one reference per advised sink, keyed by a cookie, and
 * borrows its reference count from the owning container. Advise stores the sink's source interface
 * got through QueryInterface. Unadvise or the destructor releases it. Fire calls Invoke on a
 * snapshot of the list that holds a reference to each sink. FindConnectionPointIn is a container's
 * lookup of its points by source IID.
 */
#include "platform/com/connection_point.h"

#include <utility>

#include "platform/com/com_ptr.h"

namespace platform::com {

ConnectionPoint::~ConnectionPoint() {
    // The container is going: its sinks are let go (their Release may call
    // back, so the list is emptied first).
    std::vector<Connection> sinks = std::move(sinks_);
    // A moved-from vector is only valid and unspecified, so clear makes it surely empty before any
    // Release can reach back into this point.
    sinks_.clear();
    for (const Connection& connection : sinks) connection.sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    container_.AddRef();
    *container = &container_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    void* source = nullptr;
    // The sink's QueryInterface adds the reference the Connection keeps; a success that yields a
    // null pointer is refused too.
    if (Failed(sink->QueryInterface(iid_, &source)) || !source) return CONNECT_E_CANNOTCONNECT;
    // Cookies only grow, so a stale cookie never names a later sink.
    sinks_.push_back(Connection{++lastCookie_, static_cast<IUnknown*>(source)});
    *cookie = lastCookie_;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
    // Cookies from Advise start at 1, so the 0 a failed Advise writes finds nothing here and gives
    // CONNECT_E_NOCONNECTION.
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie != cookie) continue;
        IUnknown* sink = it->sink;
        sinks_.erase(it);
        sink->Release();  // after the list is consistent: the release may call back
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::Fire(DISPID id, std::span<VARIANT> arguments) {
    // The container may lose its last other reference inside an event.
    const ComPtr<IConnectionPointContainer> keepAlive(&container_);
    std::vector<ComPtr<IDispatch>> snapshot;
    snapshot.reserve(sinks_.size());
    for (const Connection& connection : sinks_) {
        snapshot.emplace_back(static_cast<IDispatch*>(connection.sink));
    }
    HRESULT result = S_OK;
    for (const ComPtr<IDispatch>& sink : snapshot) {
        // Every sink gets the same VARIANT array, so a sink that changes an argument in place
        // changes it for later sinks.
        DISPPARAMS params{arguments.data(), nullptr, static_cast<uint32_t>(arguments.size()), 0};
        // Each result replaces the previous one: sinks answering S_OK, E_FAIL, S_OK make Fire
        // return S_OK.
        result = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                              nullptr);
    }
    return result;
}

HRESULT FindConnectionPointIn(std::span<ConnectionPoint* const> points, const IID& iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    for (ConnectionPoint* candidate : points) {
        // The first point whose IID matches is returned; its AddRef counts on the container.
        if (candidate->Iid() == iid) {
            candidate->AddRef();
            *point = candidate;
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

}  // namespace platform::com
