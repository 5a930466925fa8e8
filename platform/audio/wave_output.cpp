/*
 * Feeds PCM blocks to an ALSA device from one player thread. Play copies whole frames into a
 * bounded deque under mutex_, and the player thread takes them one at a time and writes them with
 * the lock released. changed_ wakes both the player and WaitUntilHandedOver. The device handle
 * lives only on the player thread, opened when a block needs it and dropped on failure or stop.
 */
#include "platform/audio/wave_output.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/audio/alsa_pcm.h"
#include "platform/base/debug_output.h"

namespace platform {
namespace {

// How long the player thread waits for room before it looks at stop_ again.
constexpr int kRoomWaitMs = 100;

}  // namespace

std::string WaveOutput::DeviceFromEnvironment() {
    const char* name = std::getenv(kDeviceVariable);
    return name && *name ? std::string(name) : std::string(kDefaultDevice);
}

WaveOutput::WaveOutput(PcmFormat format, Options options)
    : format_(format),
      device_(options.device.empty() ? DeviceFromEnvironment() : std::move(options.device)),
      maxQueuedBlocks_(options.maxQueuedBlocks == 0 ? 1 : options.maxQueuedBlocks),
      report_(options.report ? std::move(options.report) : Report([](const std::string& text) { DebugOutput(text); })) {
    // Started last, once every member the thread reads has been initialised.
    player_ = std::thread([this] { PlayerThread(); });
}

WaveOutput::~WaveOutput() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Queued blocks are dropped, not played; the player sees stop_ before it takes another.
        queue_.clear();
    }
    changed_.notify_all();
    player_.join();
}

bool WaveOutput::Play(std::span<const uint8_t> block) {
    const size_t align = format_.BlockAlign();
    // Rounds down to whole frames: with a 4-byte alignment a 10-byte block queues 8 bytes, and a
    // 3-byte block queues nothing.
    const size_t whole = align == 0 ? 0 : block.size() / align * align;
    if (whole == 0) return false;
    bool queued = false;
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() < maxQueuedBlocks_) {
            queue_.emplace_back(block.begin(), block.begin() + static_cast<ptrdiff_t>(whole));
            queued = true;
        } else {
            report = !overflowReported_;
            overflowReported_ = true;
        }
    }
    if (queued) changed_.notify_all();
    // Reported outside the lock, on the caller's thread, once.
    if (report) report_("wave output: queue full, audio block lost (" + device_ + ")");
    return queued;
}

bool WaveOutput::WaitUntilHandedOver(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return queue_.empty() && !busy_; });
}

void WaveOutput::ReportOnce(bool& reported, const std::string& text) {
    if (reported) return;
    reported = true;
    report_(text);
}

void WaveOutput::PlayerThread() {
    std::unique_ptr<AlsaPcm> pcm;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        std::vector<uint8_t> block = std::move(queue_.front());
        queue_.pop_front();
        // busy_ keeps WaitUntilHandedOver from returning while this block, already off the queue,
        // is still being written.
        busy_ = true;
        lock.unlock();
        WriteBlock(pcm, block);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
    lock.unlock();
    // The device is closed after the lock is released, so Play never waits on it.
    pcm.reset();
}

void WaveOutput::WriteBlock(std::unique_ptr<AlsaPcm>& pcm, const std::vector<uint8_t>& block) {
    if (!pcm) {
        std::string why;
        pcm = AlsaPcm::Open(device_, format_, kDeviceBufferMs, why);
        if (!pcm) {
            ReportOnce(deviceFailureReported_, "Failed to open waveform output device. " + why);
            return;
        }
    }
    const size_t align = format_.BlockAlign();
    size_t done = 0;
    while (done < block.size()) {
        {
            std::lock_guard lock(mutex_);
            // Checked before each write, so the destructor's join waits for at most one write or
            // one room wait.
            if (stop_) return;
        }
        std::string why;
        // Counts in frames: block sizes are whole multiples of align, as Play queued them.
        const long frames = pcm->Write(block.data() + done, (block.size() - done) / align, why);
        if (frames < 0) {
            // The device is given up; the next block opens it again.
            ReportOnce(deviceFailureReported_, "Failed to write block to device. " + why);
            pcm.reset();
            return;
        }
        // A full device buffer takes no frames; waiting at most kRoomWaitMs keeps stop_ checked
        // often.
        if (frames == 0) pcm->WaitForRoom(kRoomWaitMs);
        done += static_cast<size_t>(frames) * align;
    }
}

}  // namespace platform
