#pragma once
// BufferWait: the playback thread's side of the buffering hand-over with a
// URL reader's download thread (common::DownloadWorker). The download thread
// sets the reader's event when a fetched batch leads the play time by more
// than its lead, once until `bufferSignalled` is cleared; every few ms once
// it has everything; after every request once a stop has released the
// waiters; and when it ends.
//
// Before every wait the hand-over is armed again, in this order: the event
// reset, the play time stored, `bufferSignalled` cleared. Resetting first
// means no announcement is ever erased: one that lands before the reset
// finds the flag cleared afterwards, so the next batch ahead announces
// again; one that lands after it leaves the event set, and the wait passes
// at once. (Cleared before the reset, an announcement landing between the
// two would be erased with the flag left set, and the download thread would
// never announce again.) The wanted condition is tested after arming and
// before every wait, so data that lands between the caller's check and the
// wait costs no lead.
//
// Threads: the playback thread, one wait at a time.

#include <cstdint>
#include <functional>

#include "common/recording_file.h"

namespace pellorin {

class BufferWait {
public:
    // `running`: whether the run still exists. A stop clears what it reads
    // before it sets the reader's event, so a stop is never missed.
    BufferWait(common::RecordingFile& reader, std::function<bool()> running);
    virtual ~BufferWait() = default;
    BufferWait(const BufferWait&) = delete;
    BufferWait& operator=(const BufferWait&) = delete;

    // Waits on the reader's event until ready() holds or running() no
    // longer does, measuring the download's lead against playTime. With
    // leadFirst, the first wait is made before ready() is asked: the wait
    // before a run's first frame, which lets the download get ahead before
    // the clock runs. Returns at once without an event (not URL mode).
    void Until(uint32_t playTime, const std::function<bool()>& ready, bool leadFirst = false);

protected:
    // The steps of arming, in order; Armed is called after each (tests place
    // the download thread's announcement there).
    enum class Step { EventReset, PlayTimeStored, LeadCleared };
    virtual void Armed(Step) {}

private:
    void Arm(uint32_t playTime);

    common::RecordingFile& reader_;
    std::function<bool()> running_;
};

}  // namespace pellorin
