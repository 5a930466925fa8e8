#pragma once
// CMsgStation: the publisher half of the message station pair. It holds a set
// of receivers, ordered by address, and delivers each broadcast message to
// every one of them in that order.
//
// Ownership: the station does not own its receivers. Every receiver still in
// the set must outlive the station, whose destructor sends it
// MSG_STATION_GONE.
//
// Threads: any thread may broadcast, add or remove receivers. Broadcasts
// exclude each other and exclude changes of the set for the whole walk, so a
// receiver added while a broadcast runs gets the next message, never half of
// one. The station lock is held around each single receiver call and released
// between calls. Lock order for callers that hold a lock of their own (the
// capture server's connection lock): that lock first, then the station's.
// A receiver must not broadcast on, add to or remove from the station that is
// calling it.

#include <mutex>
#include <set>

#include "common/cmsgreceiver/cmsg_receiver.h"
#include "common/cmsgstation/station_lock.h"

namespace common {

class CMsgStation {
public:
    CMsgStation() = default;
    // Broadcasts MSG_STATION_GONE (p1 = this station) to every receiver.
    // A subclass that runs threads which broadcast must end them first.
    virtual ~CMsgStation();
    CMsgStation(const CMsgStation&) = delete;
    CMsgStation& operator=(const CMsgStation&) = delete;

    // Adds the receiver once (again: no change) and attaches this station to
    // it. Null is ignored.
    void AddReceiver(CMsgReceiver* receiver);
    // Calls the receiver's OnStationGone(this) and removes it. The
    // receiver's own station set is left alone. Null is ignored.
    void RemoveReceiver(CMsgReceiver* receiver);

    // Calls OnMessage(kind, p1, p2) on every receiver in increasing address
    // order, each call inside its own take and release of the station lock.
    // The receivers' results are not used; returns true.
    bool Broadcast(int kind, void* p1, int p2);
    // Broadcasts MSG_NOTIFY with a StationNotification {a, this, b, c} that
    // lives for the broadcast; returns what Broadcast returns.
    bool NotifyAll(int a, int b, int c);

    // True while a receiver call is running (diagnostics and tests).
    bool IsLockHeld() const { return lock_.Held(); }

private:
    std::mutex walkMutex_;  // guards receivers_; held for a whole walk
    std::set<CMsgReceiver*> receivers_;
    StationLock lock_;
};

}  // namespace common
