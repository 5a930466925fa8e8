/*
 * Captures sound into caller-owned buffers through one mutex-guarded AlsaPcm capture device,
 * holding a queue of headers and a list of pending notifications. Open turns ALSA's error number
 * into an MMRESULT and builds the object with MM_WIM_OPEN already pending. AddBuffer appends
 * prepared headers; Start sets the device running and marks recording. Each Service call reads
 * what has arrived into the front header and, once that header is full, marks it done, queues
 * MM_WIM_DATA and moves to the next. Stop, Reset and Close hand buffers back or let the device go,
 * and TakeNotifications drains what piled up.
 */
#include "platform/audio/wave_in.h"

#include <cerrno>
#include <utility>

#include "platform/audio/alsa_pcm.h"
#include "platform/base/debug_output.h"

namespace platform {
namespace {

// About a second of device buffer, as the system's own input keeps.
constexpr uint32_t kDeviceBufferMs = 1000;

// ALSA errors arrive negative, so they are negated before matching; for example AlsaPcm::Open's
// -EINVAL for an unsupported sample size becomes WAVERR_BADFORMAT.
MMRESULT OpenResult(int alsaError) {
    switch (-alsaError) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return MMSYSERR_BADDEVICEID;
    case EBUSY: return MMSYSERR_ALLOCATED;
    case ENOMEM: return MMSYSERR_NOMEM;
    case EINVAL: return WAVERR_BADFORMAT;
    default: return MMSYSERR_ERROR;
    }
}

}  // namespace

MMRESULT WaveIn::Open(const std::string& device, const PcmFormat& format, std::unique_ptr<WaveIn>& opened) {
    std::string why;
    int error = 0;
    std::unique_ptr<AlsaPcm> pcm = AlsaPcm::Open(device, format, kDeviceBufferMs, why, PcmDirection::Capture, &error);
    if (!pcm) {
        DebugOutput("wave input: " + why);
        return OpenResult(error);
    }
    opened.reset(new WaveIn(std::move(pcm), format.BlockAlign()));
    return MMSYSERR_NOERROR;
}

// blockAlign_ is never zero, so Service can divide by it.
WaveIn::WaveIn(std::unique_ptr<AlsaPcm> pcm, uint32_t blockAlign)
    : pcm_(std::move(pcm)), blockAlign_(blockAlign == 0 ? 1 : blockAlign), notifications_{MM_WIM_OPEN} {}

WaveIn::~WaveIn() = default;

MMRESULT WaveIn::PrepareHeader(WaveHeader& header) {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    if (header.data == nullptr || header.bufferLength == 0) return MMSYSERR_ERROR;
    header.flags |= WaveHeader::kPrepared;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::UnprepareHeader(WaveHeader& header) {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    if ((header.flags & WaveHeader::kInQueue) != 0) return WAVERR_STILLPLAYING;
    header.flags &= ~WaveHeader::kPrepared;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::AddBuffer(WaveHeader& header) {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    if ((header.flags & WaveHeader::kPrepared) == 0) return WAVERR_UNPREPARED;
    if ((header.flags & WaveHeader::kInQueue) != 0) return WAVERR_STILLPLAYING;
    header.bytesRecorded = 0;
    // kDone is cleared so a reused header is not taken as finished, while kPrepared and any other
    // bits are kept.
    header.flags = (header.flags & ~WaveHeader::kDone) | WaveHeader::kInQueue;
    queue_.push_back(&header);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Start() {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    if (pcm_->Start() < 0) return MMSYSERR_ERROR;
    recording_ = true;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Stop() {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    recording_ = false;
    if (pcm_->Stop() < 0) return MMSYSERR_ERROR;
    // Only a partly filled front buffer comes back; empty ones stay queued for the next Start.
    if (!queue_.empty() && queue_.front()->bytesRecorded > 0) {
        Return(*queue_.front());
        queue_.pop_front();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::Reset() {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    recording_ = false;
    // Buffers are handed back even when the device fails to stop, so no caller header stays
    // queued.
    const bool stopped = pcm_->Stop() >= 0;
    for (WaveHeader* header : queue_) Return(*header);
    queue_.clear();
    return stopped ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT WaveIn::Close() {
    std::lock_guard lock(mutex_);
    if (!pcm_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    pcm_.reset();
    recording_ = false;
    notifications_.push_back(MM_WIM_CLOSE);
    return MMSYSERR_NOERROR;
}

void WaveIn::Return(WaveHeader& header) {
    header.flags = (header.flags & ~WaveHeader::kInQueue) | WaveHeader::kDone;
    notifications_.push_back(MM_WIM_DATA);
}

void WaveIn::Service() {
    std::lock_guard lock(mutex_);
    while (pcm_ && recording_ && !queue_.empty()) {
        WaveHeader& header = *queue_.front();
        // Room counts whole frames only: with bufferLength 4096, bytesRecorded 1000 and blockAlign
        // 4, room is 774. When room is 0, frames is also 0, the check below fails and the header
        // is returned at once.
        const uint32_t room = (header.bufferLength - header.bytesRecorded) / blockAlign_;
        std::string why;
        const long frames = room == 0 ? 0 : pcm_->Read(header.data + header.bytesRecorded, room, why);
        if (frames < 0) {
            DebugOutput("wave input: " + why);
            // The queued buffers stay where they are; recording resumes only after another Start.
            recording_ = false;
            return;
        }
        header.bytesRecorded += static_cast<uint32_t>(frames) * blockAlign_;
        // The header stays at the front and the next Service goes on filling it.
        if (static_cast<uint32_t>(frames) < room) return;  // all that was there
        Return(header);
        queue_.pop_front();
    }
}

std::vector<uint32_t> WaveIn::TakeNotifications() {
    std::lock_guard lock(mutex_);
    // The list is left empty, so each notification is handed out once.
    return std::exchange(notifications_, {});
}

}  // namespace platform
