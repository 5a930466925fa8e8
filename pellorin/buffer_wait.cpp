#include "pellorin/buffer_wait.h"

#include <utility>

#include "common/download_worker.h"

namespace pellorin {

BufferWait::BufferWait(common::RecordingFile& reader, std::function<bool()> running)
    : reader_(reader), running_(std::move(running)) {}

void BufferWait::Until(uint32_t playTime, const std::function<bool()>& ready, bool leadFirst) {
    platform::ManualResetEvent* event = reader_.bufferEvent();
    if (event == nullptr) return;
    for (bool first = true;; first = false) {
        Arm(playTime);
        if (!running_()) return;
        if (first && leadFirst ? LeadReached(playTime) : ready()) return;
        event->Wait();
    }
}

bool BufferWait::LeadReached(uint32_t playTime) const {
    // The announcement the download thread made for this lead may have come
    // before the arming, which erased it.
    return common::DownloadWorker::LeadsPlayTime(reader_.downloadedUpTo(), playTime);
}

void BufferWait::Arm(uint32_t playTime) {
    reader_.bufferEvent()->Reset();
    Armed(Step::EventReset);
    // The download thread signals again once it is more than its lead
    // ahead of this play time, and every few ms once it has everything.
    reader_.SetPlayTime(playTime);
    Armed(Step::PlayTimeStored);
    reader_.SetBufferSignalled(false);
    Armed(Step::LeadCleared);
}

}  // namespace pellorin
