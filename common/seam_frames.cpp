/*
 * Runs the join-composing jobs on worker threads and hands each JPEG back through Take. The
 * constructor picks the thread count from the workers asked for, the memory budget and the job
 * count. Each worker builds its own composer, claims the next job index under the mutex, never
 * beyond ahead_ past the last taken, and stores a Done or Failed result. Take waits for its
 * result, moves taken_ on and wakes the workers so they can claim further; the destructor sets
 * stop_ and joins every thread.
 */
#include "common/seam_frames.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>

#include "common/frame_canvas.h"
#include "common/jpeg_lib.h"
#include "common/payload_buffer.h"
#include "common/seam_composer.h"

namespace common {

int SeamFrames::DefaultWorkers() {
    // One core stays with the cut's own thread, which copies meanwhile; three
    // workers already keep up with the copying.
    const unsigned cores = std::thread::hardware_concurrency();
    // For example, 8 cores give 7, clamped to 3; 2 cores give 1; 1 core, or 0 when the count is
    // unknown, gives 1.
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u));
}

SeamFrames::SeamFrames(RecordingFile& source, const Rect& area, uint64_t fileLength, std::vector<Job> jobs,
                       int workers)
    : ahead_(2 * static_cast<size_t>(std::max(workers, 1))),
      source_(source),
      area_(area),
      fileLength_(fileLength),
      jobs_(std::move(jobs)),
      results_(jobs_.size()) {
    // A worker holds the canvas's two pictures and an encoding buffer, each
    // about the area's size.
    int width = 1;
    int height = 1;
    area.SidesWithin(FrameCanvas::kMaxSide, width, height);  // else no composer can be made: 1 x 1
    // One picture's bytes; each worker needs three of them. For example, an 8 MiB picture affords
    // 256 / 24 = 10 workers, and at least one is always allowed.
    const size_t picture = JpegLib::RowBytes(width, true) * static_cast<size_t>(height);
    const size_t affordable = std::max<size_t>(kPictureMemory / (3 * picture), 1);
    // Capped by the job count, so zero jobs start no thread.
    const size_t count = std::min({static_cast<size_t>(std::max(workers, 1)), affordable, jobs_.size()});
    for (size_t i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // The threads already started still serve every job.
            break;  // as many workers as the system gives
        }
    }
    // With no thread at all, every result fails here, so Take never waits forever.
    if (threads_.empty()) {
        for (Result& result : results_) {
            result.state = Result::State::Failed;
            result.reason = "cannot start a thread to compose the joins";
        }
    }
}

SeamFrames::~SeamFrames() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker between testing its predicate and waiting cannot miss
        // the notify.
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool SeamFrames::Take(size_t index, std::vector<uint8_t>& jpeg, std::string& reason) {
    std::unique_lock lock(mutex_);
    if (index >= results_.size()) {
        reason = "no such join";
        return false;
    }
    Result& result = results_[index];
    changed_.wait(lock, [&] { return result.state != Result::State::Pending; });
    // max keeps the window from moving back; with 3 workers (ahead_ 6) and taken_ 4, workers may
    // claim up to index 9.
    taken_ = std::max(taken_, index + 1);
    changed_.notify_all();  // workers may claim further
    if (result.state == Result::State::Failed) {
        reason = result.reason;
        return false;
    }
    jpeg = std::move(result.jpeg);
    // Emptied so the JPEG's memory goes with the caller; the state stays Done.
    result.jpeg = {};
    return true;
}

void SeamFrames::Work() {
    // Set up on the worker, so that a failure is reported with the job.
    PayloadBuffer payloads(fileLength_);
    std::unique_ptr<SeamComposer> composer;
    std::string setupFailure;
    try {
        composer = std::make_unique<SeamComposer>(area_, payloads);
        // A setup failure does not end the thread: every job this worker claims fails with this
        // reason.
        if (!composer->Ready()) setupFailure = "no memory for a picture of the recorded area";
    } catch (const std::exception& error) {
        setupFailure = error.what();
    }

    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            // Wakes on stop, when no job is left, or when the window has room for another claim.
            changed_.wait(lock, [&] { return stop_ || nextClaim_ >= jobs_.size() || nextClaim_ < taken_ + ahead_; });
            if (stop_ || nextClaim_ >= jobs_.size()) return;
            // Claimed under the lock, so each index goes to exactly one worker.
            index = nextClaim_++;
        }
        const Job& job = jobs_[index];
        Result result;
        // Starts as Failed, so every path that does not reach Done carries a reason.
        result.state = Result::State::Failed;
        if (!setupFailure.empty()) {
            result.reason = setupFailure;
        } else {
            try {
                RecordingFile::Position unreadable = 0;
                tagINDEX frame;
                if (!composer->Compose(source_, job.from, job.end, unreadable)) {
                    result.reason = UnreadablePayload(source_, unreadable);
                } else if (!composer->Encode(frame)) {
                    result.reason = "cannot encode the picture of a join";
                } else {
                    // Copied out because frame.data points into the composer's buffer, which its
                    // next Encode overwrites.
                    result.jpeg.assign(frame.data, frame.data + frame.size);
                    result.state = Result::State::Done;
                }
            } catch (const std::exception& error) {  // a payload buffer beyond the memory
                result.reason = error.what();
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Stored under the lock, then announced, so Take wakes to a finished result.
            results_[index] = std::move(result);
        }
        changed_.notify_all();
    }
}

}  // namespace common
