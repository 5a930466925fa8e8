/*
 * Tests WaveOutput on ALSA's file device, which keeps every played byte in a raw file, on the null
 * device, and on a device that does not exist. The tests check that blocks arrive whole, in order
 * and copied, that partial frames are refused, that failures and queue overflow are reported once,
 * and how the device is read from the environment. Reports collects the report texts and can hold
 * the player thread inside its first report. This lets a test fill the queue while the player is
 * held.
 */
#include "platform/audio/wave_output.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// 44100 Hz, 2 channels, 16 bits: 4 bytes a frame, so 88200 bytes are 22050 frames, half a second.
constexpr platform::PcmFormat kFormat{44100, 2, 16};
constexpr uint32_t kGuardMs = 20000;

// The bytes depend on position and seed, so a shifted, swapped or stale block fails the
// comparisons; i >> 8 adds one every 256 bytes so that the i * 7 term does not simply repeat. Seed
// 1 starts 1, 8, 15.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// A missing file reads as an empty vector.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ALSA's file device writes everything played to a raw file (and plays it on
// the null device, which takes it at once).
std::string FileDevice(const std::filesystem::path& path) { return "file:'" + path.string() + "',raw"; }

// Collects reports; can hold the thread that makes the first one until
// released.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;
    // While true, the thread that makes the first report waits inside the sink until Release.
    bool hold = false;

    platform::WaveOutput::Report Sink() {
        return [this](const std::string& text) {
            std::unique_lock lock(mutex);
            texts.push_back(text);
            changed.notify_all();
            // Only the first report blocks, and the wait lets go of the mutex, so WaitFor and
            // other threads' reports still get through.
            if (texts.size() == 1) changed.wait(lock, [this] { return !hold; });
        };
    }
    // Waits without a limit until at least `count` reports have come.
    void WaitFor(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return texts.size() >= count; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

TEST(WaveOutputTest, BlocksReachTheDeviceWholeAndInOrder) {
    testsupport::TempDir dir;
    const auto out = dir / "played.raw";
    // The first block ends in three bytes that are not a whole frame: they
    // are not played, so the second block follows the first one's last frame.
    const std::vector<uint8_t> first = Pattern(88200 + 3, 1);
    const std::vector<uint8_t> second = Pattern(88200, 99);
    Reports reports;
    {
        // The output lives in this block so that it is gone before the file is read.
        platform::WaveOutput output(kFormat, {.device = FileDevice(out), .report = reports.Sink()});
        EXPECT_TRUE(output.Play(first));
        EXPECT_TRUE(output.Play(second));
        ASSERT_TRUE(output.WaitUntilHandedOver(kGuardMs));
    }
    const std::vector<uint8_t> played = ReadAll(out);
    // 88200 whole-frame bytes of the first block plus the 88200 of the second.
    ASSERT_GE(played.size(), 2u * 88200);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 88200, played.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), played.begin() + 88200));
    // Whatever the device adds after the last block is silence.
    EXPECT_TRUE(std::all_of(played.begin() + 2 * 88200, played.end(), [](uint8_t b) { return b == 0; }));
    // No report: the file device opened and took every block.
    EXPECT_TRUE(reports.texts.empty());
}

TEST(WaveOutputTest, CopiesTheBlockSoTheCallerMayReuseIt) {
    testsupport::TempDir dir;
    const auto out = dir / "played.raw";
    std::vector<uint8_t> buffer = Pattern(4000, 5);
    const std::vector<uint8_t> expected = buffer;
    {
        platform::WaveOutput output(kFormat, {.device = FileDevice(out)});
        EXPECT_TRUE(output.Play(buffer));
        // The caller's buffer is overwritten right after Play returns; the file must still hold
        // the old bytes.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        ASSERT_TRUE(output.WaitUntilHandedOver(kGuardMs));
    }
    const std::vector<uint8_t> played = ReadAll(out);
    ASSERT_GE(played.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
}

TEST(WaveOutputTest, LessThanOneFrameIsNotQueued) {
    platform::WaveOutput output(kFormat, {.device = "null"});
    const uint8_t bytes[3] = {1, 2, 3};
    // Three bytes are less than one 4-byte frame, and an empty span is none; false means nothing
    // was queued.
    EXPECT_FALSE(output.Play({bytes, 3}));
    EXPECT_FALSE(output.Play({}));
}

TEST(WaveOutputTest, DeviceFailureIsReportedOnceAndEveryBlockTriesAgain) {
    Reports reports;
    platform::WaveOutput output(kFormat, {.device = "kvd_no_such_device", .report = reports.Sink()});
    // 8820 bytes are 2205 frames, 50 ms.
    const std::vector<uint8_t> block = Pattern(8820, 3);
    for (int i = 0; i < 3; ++i) {
        // Play still succeeds, because queuing does not depend on the device; the device failure
        // shows only in the reports.
        EXPECT_TRUE(output.Play(block));
        ASSERT_TRUE(output.WaitUntilHandedOver(kGuardMs));
    }
    // Three blocks, one open failure reported.
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("Failed to open waveform output device."), std::string::npos);
}

TEST(WaveOutputTest, AFullQueueLosesTheNewBlockWithoutWaiting) {
    Reports reports;
    reports.hold = true;  // the player thread stays inside its report
    platform::WaveOutput output(kFormat,
                                {.device = "kvd_no_such_device", .maxQueuedBlocks = 1, .report = reports.Sink()});
    const std::vector<uint8_t> block = Pattern(400, 3);
    EXPECT_TRUE(output.Play(block));
    // The player has taken block one out of the queue and sits in its report.
    reports.WaitFor(1);  // the player holds the first block, the queue is empty
    // This block fills the single place; the next two are refused at once.
    EXPECT_TRUE(output.Play(block));
    EXPECT_FALSE(output.Play(block));
    EXPECT_FALSE(output.Play(block));
    // The queue's overflow is reported once, from Play's own thread.
    {
        // Locked because the held player thread owns the same texts.
        std::lock_guard lock(reports.mutex);
        ASSERT_EQ(reports.texts.size(), 2u);
        // Two refused blocks, yet only one overflow text.
        EXPECT_NE(reports.texts[1].find("queue full"), std::string::npos);
    }
    reports.Release();
    // Once released, the player goes on and hands over the queued block.
    EXPECT_TRUE(output.WaitUntilHandedOver(kGuardMs));
}

TEST(WaveOutputTest, DeviceComesFromTheEnvironment) {
    ::unsetenv(platform::WaveOutput::kDeviceVariable);
    // An unset and an empty variable both give "default"; the test unsets it at the end so later
    // tests start without it.
    EXPECT_EQ(platform::WaveOutput::DeviceFromEnvironment(), "default");
    ::setenv(platform::WaveOutput::kDeviceVariable, "", 1);
    EXPECT_EQ(platform::WaveOutput::DeviceFromEnvironment(), "default");
    ::setenv(platform::WaveOutput::kDeviceVariable, "plughw:1,0", 1);
    EXPECT_EQ(platform::WaveOutput::DeviceFromEnvironment(), "plughw:1,0");
    ::unsetenv(platform::WaveOutput::kDeviceVariable);
}

}  // namespace
