#include "common/cmsgstation/cmsg_station.h"

namespace common {
namespace {

class StationLockHold {
public:
    explicit StationLockHold(StationLock& lock) : lock_(lock) { lock_.Lock(); }
    ~StationLockHold() { lock_.Unlock(); }
    StationLockHold(const StationLockHold&) = delete;
    StationLockHold& operator=(const StationLockHold&) = delete;

private:
    StationLock& lock_;
};

}  // namespace

CMsgStation::~CMsgStation() { Broadcast(MSG_STATION_GONE, this, 0); }

void CMsgStation::AddReceiver(CMsgReceiver* receiver) {
    if (receiver == nullptr) return;
    std::lock_guard walk(walkMutex_);
    receivers_.insert(receiver);
    receiver->AttachStation(this);
}

void CMsgStation::RemoveReceiver(CMsgReceiver* receiver) {
    if (receiver == nullptr) return;
    std::lock_guard walk(walkMutex_);
    receiver->OnStationGone(this);
    receivers_.erase(receiver);
}

bool CMsgStation::Broadcast(int kind, void* p1, int p2) {
    // The walk holds the set still: a receiver added from another thread
    // (the server adds its processors while clients may already register)
    // waits for the walk to end instead of meeting a half-changed set.
    std::lock_guard walk(walkMutex_);
    for (CMsgReceiver* receiver : receivers_) {
        StationLockHold hold(lock_);
        receiver->OnMessage(kind, p1, p2);
    }
    return true;
}

bool CMsgStation::NotifyAll(int a, int b, int c) {
    StationNotification note{a, this, b, c};
    return Broadcast(MSG_NOTIFY, &note, 0);
}

}  // namespace common
