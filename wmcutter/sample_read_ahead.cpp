/*
 * A reading thread pulls samples from the reader and queues at most kDepth of them, while Next
 * takes them off under the same mutex; one condition variable wakes both sides after every change.
 * Before setting ended_, the thread records how the reading ended and any exception it caught, so
 * Next reports them only once the queue is empty.
 */
#include "wmcutter/sample_read_ahead.h"

#include <utility>

namespace wmcutter {

using platform::MediaResult;
using platform::WmSample;

SampleReadAhead::SampleReadAhead(platform::WmSyncReader& reader, uint16_t stopStream, uint64_t stopTime)
    : reader_(reader), stopStream_(stopStream), stopTime_(stopTime), thread_([this] { Read(); }) {}

SampleReadAhead::~SampleReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

MediaResult SampleReadAhead::Next(WmSample& sample) {
    std::unique_lock lock(mutex_);
    // Queued samples come out before the end result, so a stop or a failure never hides samples
    // read before it.
    changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
    if (ready_.empty()) {
        if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
        return end_;
    }
    sample = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return platform::kMediaOk;
}

bool SampleReadAhead::WaitForRoom(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return ready_.size() < kDepth || stopping_; });
    return !stopping_;
}

void SampleReadAhead::Read() {
    MediaResult end = platform::kMediaNoMoreSamples;
    std::exception_ptr thrown;
    try {
        for (;;) {
            // The reader is called without the lock: decoding a picture is
            // the work that is to run beside the caller's.
            WmSample sample;
            const MediaResult result = reader_.GetNextSample(sample);
            if (!platform::MediaSucceeded(result)) {
                end = result;
                break;
            }
            // Decided before waiting, so the stop sample itself is still queued and handed out
            // before reading ends.
            const bool last = sample.streamNumber == stopStream_ && sample.time >= stopTime_;
            std::unique_lock lock(mutex_);
            // The owner is going: the sample just read is dropped.
            if (!WaitForRoom(lock)) break;
            ready_.push_back(std::move(sample));
            lock.unlock();
            changed_.notify_all();
            if (last) break;
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        end_ = end;
        thrown_ = thrown;
    }
    changed_.notify_all();
}

}  // namespace wmcutter
