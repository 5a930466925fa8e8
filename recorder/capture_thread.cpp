#include "recorder/capture_thread.h"

#include "common/ijl_jpeg_lib.h"
#include "platform/base/tick.h"

#include <algorithm>

namespace recorder {

using common::ClockState;

CaptureThread::CaptureThread(CaptureContext context, CaptureSource source)
    : context_(std::move(context)), source_(std::move(source.source)) {
    const size_t width = static_cast<size_t>(std::max(source.width, 0));
    const size_t height = static_cast<size_t>(std::max(source.height, 0));
    captureBuffer_.assign(width * height * 3, 0);
    // The largest JPEG the largest picture can become, so that no frame
    // fails for lack of room.
    frameData_.assign(std::max(width * height * 3, common::IJL_JpegLib::MaxEncodedSize(source.width, source.height)),
                      0);
    frame_.data = frameData_.data();
    thread_ = std::thread([this] { Run(); });
}

CaptureThread::~CaptureThread() { Join(); }

void CaptureThread::Join() {
    if (thread_.joinable()) thread_.join();
}

bool CaptureThread::EncodeAndAppend() {
    // A failed encoding gives size 0: the record is kept without payload. A
    // rectangle with more pixels than the buffer holds is not read at all.
    const common::Rect& r = frame_.rect;
    const bool fits = r.IsEmpty() || static_cast<uint64_t>(r.Width()) * static_cast<uint64_t>(r.Height()) * 3 <=
                                         captureBuffer_.size();
    const int size =
        fits ? context_.jpeg.Encode(r, captureBuffer_.data(), frameData_.data(), frameData_.size(), false) : 0;
    frame_.size = static_cast<uint32_t>(std::max(size, 0));
    frame_.type = common::index_record::kTypeRectangle;
    const bool appended = context_.recording.Append(frame_);
    // Clear the 32 bytes of the record; the payload buffer stays.
    uint8_t* data = frame_.data;
    frame_ = {};
    frame_.data = data;
    return appended;
}

void CaptureThread::Fail() {
    context_.onFailure();
    source_.reset();
}

void CaptureThread::Run() {
    common::PausableClock& clock = context_.clock;
    const uint32_t passMs = 1000u / static_cast<uint32_t>(std::max(context_.framecount, 1));

    // The clock is started before the thread. A pause (or a stop) may come
    // before the first look, so a paused clock, or the end of the run, also
    // ends the wait.
    while (context_.started.load() && clock.State() != ClockState::Running && clock.State() != ClockState::Paused) {
        platform::SleepMs(kClockPollMs);
    }

    bool pauseFlag = false;
    while (context_.started.load()) {
        while (clock.State() == ClockState::Paused && context_.started.load()) {
            platform::SleepMs(kPausePollMs);
            pauseFlag = true;
        }
        // Stopped while paused: no further pass, only the last grab below.
        if (!context_.started.load()) break;
        const int32_t result = source_->Grab(&frame_.rect, captureBuffer_.data(), pauseFlag);
        pauseFlag = false;
        frame_.time = clock.Time();
        if (result == common::kGrabError) return Fail();
        if (result == common::kGrabNothing) {
            platform::SleepMs(passMs);
            continue;
        }
        // left - right in wrapping 32-bit arithmetic, as the record's fields are.
        const auto inverted = static_cast<int32_t>(static_cast<uint32_t>(frame_.rect.left) -
                                                   static_cast<uint32_t>(frame_.rect.right));
        if (inverted > kInvertedLimit) continue;
        // A recording that cannot take the frame is cut short: the run ends
        // as on a grab error, so that the controller learns of it.
        if (!EncodeAndAppend()) return Fail();
        platform::SleepMs(passMs);
    }

    // The run has ended: one last full picture, stamped before the clock
    // stops (frozen when the run ended paused).
    const int32_t result = source_->Grab(&frame_.rect, captureBuffer_.data(), true);
    frame_.time = clock.Time();
    if (result == common::kGrabChanged && !EncodeAndAppend()) return Fail();
    source_.reset();
}

}  // namespace recorder
