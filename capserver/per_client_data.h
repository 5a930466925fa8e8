#pragma once
// SpecData: one registered client as a processor sees it: the shared client
// object and the client's own pausable clock (period 120 s, not started),
// which stamps every frame sent to it.
//
// Threads: the clock takes its own lock (connection threads start, pause
// and stop it while the screen thread reads its time). `awaitingFullFrame`
// belongs to the screen thread once the entry is in a list.

#include <atomic>
#include <memory>

#include "capserver/client.h"
#include "common/pausable_clock.h"

namespace capserver {

struct SpecData {
    static constexpr int32_t kClockPeriodSeconds = 120;

    explicit SpecData(std::shared_ptr<Client> c) : client(std::move(c)) {}
    SpecData(const SpecData&) = delete;
    SpecData& operator=(const SpecData&) = delete;

    const std::shared_ptr<Client> client;
    common::PausableClock clock{kClockPeriodSeconds};
    // True until the client has been sent its first full frame: a client's
    // stream never begins with a partial rectangle.
    std::atomic<bool> awaitingFullFrame{true};
};

}  // namespace capserver
