/*
 * Dispatches a station's messages by kind to the receiver's hooks, and records the stations the
 * receiver has been attached to.
 */
#include "common/cmsgreceiver/cmsg_receiver.h"

namespace common {

bool CMsgReceiver::OnMessage(int kind, void* p1, int p2) {
    switch (kind) {
    case MSG_STATION_GONE:
        OnStationGone(static_cast<CMsgStation*>(p1));
        return true;
    case MSG_NOTIFY: {
        const auto* note = static_cast<const StationNotification*>(p1);
        // A null body returns false without calling HandleMessage.
        if (note == nullptr) return false;
        return HandleMessage(note->a, note->station, note->b, note->c);
    }
    default:
        return false;
    }
}

bool CMsgReceiver::HandleMessage(int a, CMsgStation* station, int b, int c) { return false; }

// The set ignores a station it already holds.
void CMsgReceiver::AttachStation(CMsgStation* station) { stations_.insert(station); }

void CMsgReceiver::OnStationGone(CMsgStation* station) {}

}  // namespace common
