#pragma once
// CMsgReceiver: the subscriber half of the message station pair. A station
// (CMsgStation) calls OnMessage for every message it broadcasts; subclasses
// replace OnMessage or HandleMessage.
//
// Ownership: a receiver does not own the stations it is attached to, nor do
// they own it; whoever owns both keeps every receiver alive until each of its
// stations has been destroyed (a station's destruction still calls it).
//
// Threads: OnMessage runs on whichever thread broadcasts, with the station's
// lock held; it must not broadcast on, or change the receivers of, the same
// station.

#include <set>

#include "common/cmsgreceiver/message_kinds.h"
#include "common/cmsgreceiver/station_notification.h"

namespace common {

class CMsgStation;

class CMsgReceiver {
public:
    CMsgReceiver() = default;
    // Does not detach from any station (see Ownership above).
    virtual ~CMsgReceiver() = default;
    CMsgReceiver(const CMsgReceiver&) = delete;
    CMsgReceiver& operator=(const CMsgReceiver&) = delete;

    // Default: MSG_STATION_GONE calls OnStationGone(p1) and returns true;
    // MSG_NOTIFY reads the StationNotification at p1 and returns
    // HandleMessage(a, station, b, c); any other kind returns false.
    virtual bool OnMessage(int kind, void* p1, int p2);
    // Default: does nothing and returns false.
    virtual bool HandleMessage(int a, CMsgStation* station, int b, int c);

    // Remembers the station (each at most once). Called by AddReceiver.
    void AttachStation(CMsgStation* station);
    // Does nothing; called when a station goes away or drops this receiver.
    void OnStationGone(CMsgStation* station);

    const std::set<CMsgStation*>& Stations() const { return stations_; }

private:
    std::set<CMsgStation*> stations_;
};

}  // namespace common
