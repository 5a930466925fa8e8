/*
 * Supplies the test doubles and fixture steps for the capture server tests. SteppedSleeper
 * replaces the platform sleeper: the screen thread's loop pause advances fake time and then blocks
 * until the test grants a permit with Step. PatternEncoder writes a byte pattern of a size the
 * test sets, and ScriptedGrabber answers from a shared, mutex-guarded script while recording each
 * grab's forceFull. ScreenServerTest starts a processor behind a DataServer, waits for the screen
 * thread's first park, and registers clients by sending 0x01 and waiting for the 0x06 reply and a
 * new entry.
 */
#include "tests/capserver/screen_fixture.h"

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace capserver_test {
namespace {

// The screen thread is recognised by its pthread name. Such names hold at most 16 bytes with the
// terminator, hence the zeroed 16-byte buffer.
bool OnScreenThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "orv-screen") == 0;
}

}  // namespace

SteppedSleeper::SteppedSleeper(platform::FakeTime& time) : time_(time) { platform::InstallSleeper(this); }

SteppedSleeper::~SteppedSleeper() { platform::InstallSleeper(&time_); }

void SteppedSleeper::Sleep(uint32_t ms) {
    if (!OnScreenThread() || ms != kLoopPauseMs) {
        // A log writer waiting for its file lock, on any thread (the screen
        // thread logs too, and other test processes may hold the lock): let
        // others run, keep the time where the test put it.
        std::this_thread::yield();
        return;
    }
    // Time moves before parking, so a test that reads Now() after WaitParked already sees this
    // pause: from 1000 it reads 1000 + kLoopPauseMs.
    time_.Advance(ms);
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    // Each park raises entered_ and wakes WaitParked. A permit is spent only while not open, so
    // after Open every sleep passes without permits.
    changed_.wait(lock, [this] { return open_ || permits_ > 0; });
    if (!open_) --permits_;
}

bool SteppedSleeper::WaitParked(uint64_t count) {
    std::unique_lock lock(mutex_);
    // The count is the total number of parks, not a difference. The result is false if that total
    // is not reached within kGuardMs.
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return entered_ >= count; });
}

bool SteppedSleeper::Step() {
    uint64_t target;
    {
        std::lock_guard lock(mutex_);
        ++permits_;
        // Step waits for the park after the current one. With entered_ at 3 it grants one permit
        // and returns once the thread has run a loop and entered park 4.
        target = entered_ + 1;
    }
    changed_.notify_all();
    return WaitParked(target);
}

void SteppedSleeper::Open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

uint64_t SteppedSleeper::Parked() const {
    std::lock_guard lock(mutex_);
    return entered_;
}

int PatternEncoder::Encode(const common::Rect& rect, const uint8_t* pixels, uint8_t* out, size_t outCapacity,
                           bool padRows) {
    const int size = size_.load();
    // A size of 0 or less, or one larger than the buffer, yields 0, which the tests use as a
    // failed encoding.
    if (size <= 0 || static_cast<size_t>(size) > outCapacity) return 0;
    for (int i = 0; i < size; ++i) out[i] = PatternAt(static_cast<size_t>(i));
    return size;
}

int32_t ScriptedGrabber::Grab(common::Rect* rect, uint8_t* out, bool forceFull) {
    std::function<void()> during;
    int32_t result;
    {
        std::lock_guard lock(script_->mutex);
        script_->forced.push_back(forceFull);
        result = script_->result;
        if (result == common::kGrabChanged) *rect = forceFull ? script_->fullRect : script_->rect;
        // The callback is moved out and cleared under the lock, then run after the lock is
        // released. It therefore runs at most once, and it may take the script's mutex itself, as
        // the inverted-rectangle test does.
        during = std::move(script_->duringGrab);
        script_->duringGrab = nullptr;
    }
    if (during) during();
    return result;
}

ScreenServerTest::ScreenServerTest() = default;

ScreenServerTest::~ScreenServerTest() {
    // Connections first (they call the processor), then the screen thread,
    // which must be let out of its sleep.
    server_.reset();
    sleeper_.Open();
    processor_.reset();
}

void ScreenServerTest::StartServer(capserver::SCapProcessor::Options options) {
    processor_ = std::make_unique<capserver::SCapProcessor>(std::move(options));
    server_ = std::make_unique<capserver::DataServer>(capserver::DataServer::Options{});
    server_->AddReceiver(processor_.get());
    ASSERT_TRUE(server_->Start("0"));
    // The first listening port is kept so that Register can connect loopback clients to it.
    port_ = server_->LocalPorts().at(0);
    ASSERT_EQ(processor_->Start(), platform::com::S_OK);
    // Returns only after the screen thread has finished its first loop and parked.
    ASSERT_TRUE(sleeper_.WaitParked(1));
}

std::unique_ptr<LoopbackClient> ScreenServerTest::Register() {
    // The entry count is taken before connecting, so the wait below looks for exactly one new
    // entry.
    const size_t before = processor_->Clients().size();
    auto client = std::make_unique<LoopbackClient>(port_);
    EXPECT_TRUE(client->connected());
    client->Send(0x01);
    EXPECT_EQ(client->Read(1), std::vector<uint8_t>{0x06});
    EXPECT_TRUE(WaitForEntries(before + 1));
    return client;
}

void ScreenServerTest::Command(LoopbackClient& client, uint8_t command, size_t entryIndex) {
    const auto entry = processor_->Clients().at(entryIndex);
    const common::ClockState before = entry->clock.State();
    client.Send(command);
    // Only commands that change the entry's clock state can be confirmed this way.
    EXPECT_TRUE(SpinUntil([&] { return entry->clock.State() != before; })) << "command " << int{command};
}

bool ScreenServerTest::WaitForEntries(size_t count) {
    return SpinUntil([&] { return processor_->Clients().size() == count; });
}

void ScreenServerTest::Paint(const common::Rect& rect) {
    // The colour wraps as a uint8_t, stepping by 40 each time (10, 50, …, 250, then 34), so
    // successive paints differ from one another.
    colour_ = static_cast<uint8_t>(colour_ + 40);
    screen_.Fill({rect.left, rect.top, rect.right, rect.bottom}, colour_, static_cast<uint8_t>(255 - colour_), 90);
}

}  // namespace capserver_test
