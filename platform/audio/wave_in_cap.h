#pragma once
// WaveInCap: records 8-bit unsigned mono PCM at 11,025 samples a second
// (11,025 bytes a second) from the default capture device, the one the
// system's wave mapper would pick, into a single 3,072-byte buffer; nothing
// reads what it records, and nothing in the suite creates it. Its message
// thread takes the device's notifications and drops them.
//
//   Open   starts the message thread, opens the device (failure: the report
//          "waveInOpen failed %d !" with the device's result, E_FAIL), stops
//          input and prepares the buffer. The device number is kept; the
//          default device is opened whatever it says.
//   Start  sets running, clears paused, queues the buffer and starts input
//          (failure: "waveInStart failed %d!", E_FAIL).
//   Pause  sets running and paused: the thread idles.
//   Stop   clears both (the thread ends within its 10 ms step), stops input
//          (failure: "waveInStop failed %d!", E_FAIL) and resets the device.
//   Close  ends and joins the thread, unprepares the buffer and closes the
//          device (failure, as while the buffer is still queued for want of
//          a Stop: "waveinClose Failed!", E_FAIL).
//
// The message thread runs from Open until Stop or Close: an opened capture
// that has not started idles as a paused one does, and Start after a Stop
// starts the thread again. A thread that has seen running cleared decides
// to end under the same lock under which Start sets it again, so a Start
// that comes while the old thread is on its way out either has that thread
// carry on or starts a new one: after Start a thread runs. Each pass it waits in 10 ms steps while paused,
// lets the device fill the buffer (WaveIn::Service), takes every
// notification without acting on it and sleeps 10 ms; it ends as soon as
// running is cleared. Its sleeps go through platform::SleepMs, so a test
// steps them.
//
// Threads: the owner calls Open, Start, Pause, Stop and Close (one at a
// time); the destructor closes what is still open.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/pcm_format.h"
#include "platform/audio/wave_in.h"
#include "platform/com/hresult.h"

namespace platform {

class WaveInCap {
public:
    static constexpr uint32_t kBufferBytes = 3072;
    static constexpr PcmFormat kFormat{11025, 1, 8};
    static constexpr uint32_t kStepMs = 10;
    static constexpr const char* kDefaultDevice = "default";

    using Report = std::function<void(const std::string& text)>;

    struct Options {
        std::string device = kDefaultDevice;  // the ALSA capture device
        Report report;                        // empty: platform::DebugOutput
        // For tests: runs on the message thread each time it has left its
        // loop, before it looks whether to end.
        std::function<void()> threadLeaving;
    };

    WaveInCap() : WaveInCap(Options{}) {}
    explicit WaveInCap(Options options);
    ~WaveInCap();
    WaveInCap(const WaveInCap&) = delete;
    WaveInCap& operator=(const WaveInCap&) = delete;

    com::HRESULT Open(int deviceNumber);
    com::HRESULT Start();
    com::HRESULT Pause();
    com::HRESULT Stop();
    com::HRESULT Close();

    int DeviceNumber() const { return deviceNumber_; }
    // The last device call's result.
    MMRESULT LastResult() const { return result_; }
    // Waits until the message thread has ended (or was never started); false
    // when `guardMs` of real time passed first.
    bool WaitForThreadEnd(uint32_t guardMs);

private:
    void StartThread();
    void JoinThread();
    void WaveInThread();
    void ReportText(const char* format, MMRESULT result);

    const std::string deviceName_;
    const Report report_;
    const std::function<void()> threadLeaving_;

    MMRESULT result_ = MMSYSERR_NOERROR;
    std::atomic<int> running_{0};
    std::atomic<int> paused_{0};
    int deviceNumber_ = -1;
    std::unique_ptr<WaveIn> device_;
    std::vector<uint8_t> buffer_;
    WaveHeader header_;
    std::thread thread_;
    std::mutex threadMutex_;
    std::condition_variable threadEndedChanged_;
    bool threadEnded_ = true;  // guarded by threadMutex_; running_ is set under it by Start
};

}  // namespace platform
