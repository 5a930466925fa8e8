// The playback thread's wait for the download thread, against a real URL
// reader whose download requests the loopback server holds until the test
// lets each one through: the download thread's lead announcement placed at
// every step of arming the wait, and data that arrived before the wait.
// (Stops during a wait are the playback tests'.)
#include "pellorin/buffer_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/tick.h"
#include "tests/common/recording_test_files.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/loopback_http_server.h"

namespace pellorintest {
namespace {

using common::RecordingFile;

// Five records 10 s apart, each payload a batch of its own (over 64 KiB):
// every batch after the first leads play time 0 by more than 3 s.
constexpr uint32_t kPayload = 70'000;
constexpr uint32_t kApart = 10'000;

testfiles::Bytes Lesson() {
    testfiles::RecordingBytes file = testfiles::RecordingBytes::Current();
    for (uint32_t i = 0; i < 5; ++i) {
        file.Add(testfiles::Record(i * kApart, kPayload), testfiles::Payload(kPayload, static_cast<uint8_t>(i)));
    }
    return file.Build();
}

template <typename Pred>
void SpinUntil(Pred pred) {
    while (!pred()) std::this_thread::yield();
}

// Calls `hook` once, after the given step of arming.
class ProbedWait : public pellorin::BufferWait {
public:
    using Step = pellorin::BufferWait::Step;

    ProbedWait(RecordingFile& reader, Step at, std::function<void()> hook)
        : BufferWait(reader, [] { return true; }), at_(at), hook_(std::move(hook)) {}

    std::atomic<bool> hooked{false};

protected:
    void Armed(Step step) override {
        if (step != at_ || hooked.load()) return;
        hook_();
        hooked.store(true);
    }

private:
    const Step at_;
    std::function<void()> hook_;
};

class BufferWaitTest : public ::testing::Test {
protected:
    // Opens the reader with the download held at the server, lets the first
    // `batches` payload requests through and returns once the next stands
    // held.
    void OpenWith(size_t batches) {
        server_.Serve("a.kvd", Lesson());
        testsupport::LoopbackHttpServer::Faults gated;
        gated.gated = true;
        server_.SetFaults(gated);
        server_.Permit(3 + batches);  // the length, the header, the index
        ASSERT_TRUE(reader_.Open());
        server_.WaitForRequests(3 + batches + 1);
        SpinUntil([&] { return batches == 0 || reader_.IsFetched(batches - 1); });
    }

    // Sleeps in the download thread pass at once.
    platform::ScopedFakeTime fake_{1000};
    testsupport::LoopbackHttpServer server_;
    RecordingFile reader_{server_.Url("a.kvd"), RecordingFile::SharedRead};
};

class AnnouncementAt : public BufferWaitTest, public ::testing::WithParamInterface<ProbedWait::Step> {};

// Whichever step of arming the announcement lands at, the wait sees the
// batches that follow: none is erased with the flag left set.
TEST_P(AnnouncementAt, IsNeverLost) {
    OpenWith(1);  // record 0 in; record 1's request held
    ProbedWait wait(reader_, GetParam(), [&] {
        server_.Permit(1);  // record 1 arrives and is announced
        SpinUntil([&] { return reader_.bufferSignalled() && reader_.bufferEvent()->IsSet(); });
    });
    std::thread releaser([&] {
        SpinUntil([&] { return wait.hooked.load(); });
        server_.Permit(2);  // records 2 and 3; record 4 stays held
    });
    const bool woke = testsupport::FinishesWithin(
        testsupport::kPromptLimit, [&] { wait.Until(0, [&] { return reader_.IsFetched(3); }); },
        [&] { server_.Permit(100); });
    releaser.join();
    EXPECT_TRUE(woke) << "the wait missed the announcements after the one it erased";
}

INSTANTIATE_TEST_SUITE_P(Arming, AnnouncementAt,
                         ::testing::Values(ProbedWait::Step::EventReset, ProbedWait::Step::PlayTimeStored,
                                           ProbedWait::Step::LeadCleared),
                         [](const ::testing::TestParamInfo<ProbedWait::Step>& info) {
                             switch (info.param) {
                             case ProbedWait::Step::EventReset: return "AfterTheReset";
                             case ProbedWait::Step::PlayTimeStored: return "AfterThePlayTime";
                             case ProbedWait::Step::LeadCleared: return "AfterTheFlagIsCleared";
                             }
                             return "Unknown";
                         });

// Records 0 and 1 are in; record 2's request stands held, so no
// announcement can come. What is wanted has arrived: the wait ends without
// waiting for a lead.
TEST_F(BufferWaitTest, DataThatArrivedBeforeTheWaitEndsItAtOnce) {
    OpenWith(2);
    pellorin::BufferWait wait(reader_, [] { return true; });
    EXPECT_TRUE(testsupport::FinishesWithin(
        testsupport::kPromptLimit, [&] { wait.Until(kApart, [&] { return reader_.IsFetched(1); }); },
        [&] { server_.Permit(100); }));
}

}  // namespace
}  // namespace pellorintest
