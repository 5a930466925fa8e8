#include "platform/audio/wave_in_cap.h"

#include <chrono>
#include <cstdio>

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"

namespace platform {

WaveInCap::WaveInCap(Options options)
    : deviceName_(std::move(options.device)),
      report_(options.report ? std::move(options.report) : Report([](const std::string& text) { DebugOutput(text); })),
      threadLeaving_(std::move(options.threadLeaving)),
      buffer_(kBufferBytes, 0) {
    header_.data = buffer_.data();
    header_.bufferLength = kBufferBytes;
}

WaveInCap::~WaveInCap() {
    if (device_) {
        Stop();
        Close();
    }
    JoinThread();
}

void WaveInCap::ReportText(const char* format, MMRESULT result) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(result));
    report_(text);
}

void WaveInCap::StartThread() {
    JoinThread();
    {
        std::lock_guard lock(threadMutex_);
        threadEnded_ = false;
    }
    thread_ = std::thread([this] { WaveInThread(); });
}

void WaveInCap::JoinThread() {
    if (thread_.joinable()) thread_.join();
}

com::HRESULT WaveInCap::Open(int deviceNumber) {
    // No thread may read a device that is replaced.
    running_ = 0;
    JoinThread();
    deviceNumber_ = deviceNumber;
    result_ = WaveIn::Open(deviceName_, kFormat, device_);
    if (result_ != MMSYSERR_NOERROR) {
        ReportText("waveInOpen failed %d !", result_);
        device_.reset();
        return com::E_FAIL;
    }
    // Opened but not started: the thread idles as while paused.
    running_ = 1;
    paused_ = 1;
    StartThread();
    result_ = device_->Stop();
    result_ = device_->PrepareHeader(header_);
    return com::S_OK;
}

com::HRESULT WaveInCap::Start() {
    paused_ = 0;
    bool threadEnded = false;
    {
        // A thread that has left its loop but not yet ended sees running
        // again and carries on; one that has ended is replaced.
        std::lock_guard lock(threadMutex_);
        running_ = 1;
        threadEnded = threadEnded_;
    }
    if (device_ && threadEnded) StartThread();  // after a Stop
    result_ = device_ ? device_->AddBuffer(header_) : MMSYSERR_INVALHANDLE;
    result_ = device_ ? device_->Start() : MMSYSERR_INVALHANDLE;
    if (result_ != MMSYSERR_NOERROR) {
        ReportText("waveInStart failed %d!", result_);
        return com::E_FAIL;
    }
    return com::S_OK;
}

com::HRESULT WaveInCap::Pause() {
    running_ = 1;
    paused_ = 1;
    return com::S_OK;
}

com::HRESULT WaveInCap::Stop() {
    running_ = 0;
    paused_ = 0;
    result_ = device_ ? device_->Stop() : MMSYSERR_INVALHANDLE;
    if (result_ != MMSYSERR_NOERROR) {
        ReportText("waveInStop failed %d!", result_);
        return com::E_FAIL;
    }
    result_ = device_->Reset();
    return com::S_OK;
}

com::HRESULT WaveInCap::Close() {
    // The thread reads the device: it ends before the device goes.
    running_ = 0;
    JoinThread();
    if (device_) device_->UnprepareHeader(header_);
    // A buffer still queued (no Stop before) keeps the device open.
    result_ = device_ ? device_->Close() : MMSYSERR_INVALHANDLE;
    if (result_ != MMSYSERR_NOERROR) {
        report_("waveinClose Failed!");
        return com::E_FAIL;
    }
    device_.reset();
    return com::S_OK;
}

bool WaveInCap::WaitForThreadEnd(uint32_t guardMs) {
    std::unique_lock lock(threadMutex_);
    return threadEndedChanged_.wait_for(lock, std::chrono::milliseconds(guardMs), [this] { return threadEnded_; });
}

void WaveInCap::WaveInThread() {
    for (;;) {
        while (running_) {
            while (paused_ && running_) SleepMs(kStepMs);
            if (!running_) break;
            device_->Service();
            device_->TakeNotifications();  // nothing acts on them
            SleepMs(kStepMs);
        }
        if (threadLeaving_) threadLeaving_();
        std::lock_guard lock(threadMutex_);
        if (running_) continue;  // started again meanwhile
        threadEnded_ = true;
        threadEndedChanged_.notify_all();
        return;
    }
}

}  // namespace platform
