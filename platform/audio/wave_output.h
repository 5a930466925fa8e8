#pragma once
// WaveOutput: plays blocks of PCM audio on a sound device in the
// background, one after the other, in the order they were handed over.
//
// The device is an ALSA PCM named by the environment variable
// KVD_AUDIO_DEVICE ("default" when it is unset or empty), or by the options.
// It is opened by the player thread when the first block arrives and kept
// open; when it cannot be opened that block is lost and the next block tries
// again.
//
// Play never waits for the device: it copies the block's whole frames (its
// size rounded down to a multiple of the block alignment) into a bounded
// queue and returns. A full queue loses the new block. The first device
// failure (open or write) is reported once, through Options::report, on the
// player thread; the first block lost to a full queue once, on the caller's.
//
// Threads: Play and WaitUntilHandedOver from any thread; the destructor on
// the owner's. The destructor discards queued blocks, lets the device go
// (what it holds unplayed is dropped) and joins the player thread, which
// waits for the device at most about 100 ms at a time.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/pcm_format.h"

namespace platform {

class AlsaPcm;

class WaveOutput {
public:
    static constexpr const char* kDeviceVariable = "KVD_AUDIO_DEVICE";
    static constexpr const char* kDefaultDevice = "default";
    static constexpr size_t kDefaultMaxQueuedBlocks = 8;
    static constexpr uint32_t kDeviceBufferMs = 500;

    using Report = std::function<void(const std::string& text)>;

    struct Options {
        std::string device;  // empty: DeviceFromEnvironment()
        size_t maxQueuedBlocks = kDefaultMaxQueuedBlocks;
        Report report;       // empty: platform::DebugOutput
    };

    explicit WaveOutput(PcmFormat format) : WaveOutput(format, Options{}) {}
    WaveOutput(PcmFormat format, Options options);
    ~WaveOutput();
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // Queues a copy of the block's whole frames. False when nothing was
    // queued: the block holds less than one frame, or the queue is full.
    bool Play(std::span<const uint8_t> block);

    // Waits until every block queued so far has been written to the device
    // or lost; false when `timeoutMs` (real time) passed first.
    bool WaitUntilHandedOver(uint32_t timeoutMs);

    const std::string& Device() const { return device_; }

    // KVD_AUDIO_DEVICE, or "default".
    static std::string DeviceFromEnvironment();

private:
    void PlayerThread();
    // Player thread: writes one block to `pcm`, opening the device first
    // when it is not open; a device that fails is let go.
    void WriteBlock(std::unique_ptr<AlsaPcm>& pcm, const std::vector<uint8_t>& block);
    void ReportOnce(bool& reported, const std::string& text);

    const PcmFormat format_;
    const std::string device_;
    const size_t maxQueuedBlocks_;
    const Report report_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<uint8_t>> queue_;
    bool busy_ = false;  // the player thread holds a block taken from the queue
    bool stop_ = false;
    bool overflowReported_ = false;  // guarded by mutex_

    bool deviceFailureReported_ = false;  // player thread only
    std::thread player_;
};

}  // namespace platform
