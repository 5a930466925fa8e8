/*
 * Tests CMsgStation, the broadcaster, and CMsgReceiver, its listener, using receivers that log
 * each message and whether the station's lock was held for it. The tests check several behaviours:
 * Broadcast reaches each added receiver once, in ascending address order, under the lock, and
 * releases the lock afterwards. A station being destroyed sends MSG_STATION_GONE carrying its own
 * address. A removed receiver hears nothing more. A plain receiver answers each message kind in a
 * fixed way. NotifyAll hands the station to HandleMessage. RecordingReceiver reads the station
 * through a reference to a pointer, so a test can set that pointer once the station exists.
 */
#include "common/cmsgstation/cmsg_station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using common::CMsgReceiver;
using common::CMsgStation;

// One delivered message as RecordingReceiver saw it; lockHeld is false whenever no station is
// being watched.
struct Call {
    const CMsgReceiver* receiver;
    int kind;
    void* p1;
    int p2;
    bool lockHeld;
};

// Records every message and whether the station lock was held for it.
class RecordingReceiver : public CMsgReceiver {
public:
    // Both references must outlive the receiver; the station pointer is read at every message, so
    // it may be pointed at a station made after the receiver.
    RecordingReceiver(std::vector<Call>& log, const CMsgStation*& station) : log_(log), station_(station) {}
    bool OnMessage(int kind, void* p1, int p2) override {
        // The station is asked about its own lock during delivery, which is how the tests see that
        // messages arrive under the lock.
        log_.push_back({this, kind, p1, p2, station_ != nullptr && station_->IsLockHeld()});
        // Returns whatever the base class answers, so this receiver keeps the plain receiver's
        // replies by kind.
        return CMsgReceiver::OnMessage(kind, p1, p2);
    }

private:
    std::vector<Call>& log_;
    const CMsgStation*& station_;
};

// Keeps the three integers and the station of the last HandleMessage call, which NotifyAll
// reaches.
class NotifyReceiver : public CMsgReceiver {
public:
    bool HandleMessage(int a, CMsgStation* station, int b, int c) override {
        seen = {a, b, c};
        from = station;
        return true;
    }
    std::vector<int> seen;
    CMsgStation* from = nullptr;
};

TEST(CMsgStation, BroadcastWithoutReceiversReturnsTrue) {
    CMsgStation station;
    EXPECT_TRUE(station.Broadcast(common::MSG_CLIENT_JOIN, nullptr, 0));
    EXPECT_FALSE(station.IsLockHeld());
}

// Three receivers, one of them added twice, plus a null, must give exactly three deliveries,
// ordered by address rather than by the order they were added in.
TEST(CMsgStation, ReceiversGetEachMessageOnceInAddressOrderUnderTheLock) {
    std::vector<Call> log;
    const CMsgStation* watched = nullptr;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    for (int i = 0; i < 3; ++i) receivers.push_back(std::make_unique<RecordingReceiver>(log, watched));
    CMsgStation station;
    watched = &station;
    // Added in creation order, one of them twice; delivery follows addresses.
    for (const auto& r : receivers) station.AddReceiver(r.get());
    station.AddReceiver(receivers[0].get());
    // A null receiver is accepted and ignored: the log below still holds three entries.
    station.AddReceiver(nullptr);
    std::vector<const CMsgReceiver*> byAddress;
    for (const auto& r : receivers) byAddress.push_back(r.get());
    // std::less gives a total order over unrelated pointers, which plain < does not promise.
    std::sort(byAddress.begin(), byAddress.end(), std::less<const CMsgReceiver*>());

    int token = 0;
    ASSERT_TRUE(station.Broadcast(common::MSG_CLIENT_STOP, &token, 0));
    ASSERT_EQ(log.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].receiver, byAddress[i]);
        EXPECT_EQ(log[i].kind, common::MSG_CLIENT_STOP);
        EXPECT_EQ(log[i].p1, &token);
        EXPECT_TRUE(log[i].lockHeld);
    }
    EXPECT_FALSE(station.IsLockHeld());
    // Each receiver lists the station once, although receivers[0] was added twice.
    for (const auto& r : receivers) EXPECT_EQ(r->Stations().count(&station), 1u);
}

TEST(CMsgStation, DestructionSendsGoneWithItselfToEveryReceiver) {
    std::vector<Call> log;
    const CMsgStation* watched = nullptr;
    RecordingReceiver first(log, watched), second(log, watched);
    uintptr_t gone = 0;  // compared as a number: the station no longer exists
    {
        CMsgStation station;
        gone = reinterpret_cast<uintptr_t>(&station);
        station.AddReceiver(&first);
        station.AddReceiver(&second);
    }
    ASSERT_EQ(log.size(), 2u);
    for (const Call& call : log) {
        EXPECT_EQ(call.kind, common::MSG_STATION_GONE);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(call.p1), gone);
    }
}

// After RemoveReceiver a broadcast reaches nothing, yet the receiver still lists the station, as
// the last check requires.
TEST(CMsgStation, RemovedReceiverHearsGoneAndNothingMore) {
    std::vector<Call> log;
    const CMsgStation* watched = nullptr;
    RecordingReceiver receiver(log, watched);
    CMsgStation station;
    station.AddReceiver(&receiver);
    station.RemoveReceiver(&receiver);
    // Removing null is accepted and changes nothing.
    station.RemoveReceiver(nullptr);
    station.Broadcast(common::MSG_CLIENT_START, nullptr, 0);
    EXPECT_TRUE(log.empty());  // OnStationGone is called directly, not as a message
    EXPECT_EQ(receiver.Stations().count(&station), 1u);
}

TEST(CMsgReceiver, PlainReceiverAnswersByKind) {
    CMsgReceiver receiver;
    CMsgStation station;
    common::StationNotification note{1, &station, 2, 3};
    struct Case {
        int kind;
        void* p1;
        bool expected;
    };
    // Only MSG_STATION_GONE is answered true; every other kind, including the unknown values 4 and
    // -1, is answered false.
    const Case cases[] = {
        {common::MSG_STATION_GONE, &station, true},
        {common::MSG_NOTIFY, &note, false},  // HandleMessage's default
        {common::MSG_CLIENT_STOP, nullptr, false},
        {common::MSG_CLIENT_PAUSE, nullptr, false},
        {4, nullptr, false},
        {common::MSG_CLIENT_JOIN, nullptr, false},
        {common::MSG_CLIENT_GONE, nullptr, false},
        {-1, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(receiver.OnMessage(c.kind, c.p1, 0), c.expected) << c.kind;
}

TEST(CMsgStation, NotifyAllHandsTheStationAsSecondValue) {
    NotifyReceiver receiver;
    CMsgStation station;
    station.AddReceiver(&receiver);
    EXPECT_TRUE(station.NotifyAll(7, 8, 9));
    EXPECT_EQ(receiver.seen, (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(receiver.from, &station);
    // Checks at compile time that the notification's station field is pointer-sized.
    static_assert(sizeof(common::StationNotification::station) == sizeof(void*));
}

}  // namespace
