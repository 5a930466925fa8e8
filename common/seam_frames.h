#pragma once
// SeamFrames: the full frames of a cut's joins, composed on worker threads
// while the cut copies the records before them. The joins do not depend on
// each other, so the decoding that composing them takes (from a full frame
// up to the join, hundreds of records each) runs beside the copying instead
// of after it.
//
// Each worker owns a SeamComposer and a PayloadBuffer and takes the next job
// in order; a job's JPEG waits until the cut takes it. Workers claim no job
// more than two per worker past the one taken last, so the memory stays at
// a few frames however many joins there are. The threads start with the object
// and are joined when it goes.
//
// Threads: Take from one thread (the cut's). The workers read the source
// concurrently with it (RecordingFile::ReadPayload is safe for that); the
// source's index must not change while the object lives.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/recording_file.h"
#include "common/tag_index.h"

namespace common {

class SeamFrames {
public:
    // The records a join's picture is composed from: `from` up to, not
    // including, `end`.
    struct Job {
        RecordingFile::Position from = 0;
        RecordingFile::Position end = 0;
    };

    // How many workers a cut uses on this machine.
    static int DefaultWorkers();
    // What the workers' pictures may take together: a large recorded area
    // gets fewer workers (at least one).
    static constexpr size_t kPictureMemory = size_t{256} << 20;

    // area: the recorded area; fileLength: the source's length (see
    // PayloadBuffer). Starts up to `workers` threads: no more than there are
    // jobs, nor than kPictureMemory holds.
    SeamFrames(RecordingFile& source, const Rect& area, uint64_t fileLength, std::vector<Job> jobs,
               int workers = DefaultWorkers());
    // Stops the workers after the job each is on, and joins them.
    ~SeamFrames();
    SeamFrames(const SeamFrames&) = delete;
    SeamFrames& operator=(const SeamFrames&) = delete;

    // Waits for job `index` (taken in order, each once) and moves its JPEG
    // (the picture over the area, SeamComposer) into `jpeg`. False, with
    // `reason` set, when a payload could not be read, the picture could not
    // be encoded, or no composer could be set up.
    bool Take(size_t index, std::vector<uint8_t>& jpeg, std::string& reason);

private:
    struct Result {
        enum class State { Pending, Done, Failed };
        State state = State::Pending;
        std::vector<uint8_t> jpeg;
        std::string reason;
    };

    void Work();

    const size_t ahead_;  // how far past the job taken last workers may claim
    RecordingFile& source_;
    const Rect area_;
    const uint64_t fileLength_;
    const std::vector<Job> jobs_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Result> results_;  // one per job; a JPEG leaves when taken
    size_t nextClaim_ = 0;
    size_t taken_ = 0;  // jobs taken so far
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace common
