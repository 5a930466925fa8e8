#pragma once
// RebuildPipeline: decodes the records of a seek rebuild on several threads
// and hands the pictures over in record order. Decoding a record does not
// depend on the picture it is pasted into, only the pasting order matters;
// so worker threads read and decode ahead, each into a slot of its own,
// while the calling thread pastes slot after slot in order.
//
// Worker k takes the records k, k + W, k + 2W, ... of the list (W workers)
// into its slots in turn; it decodes into a slot only once the calling
// thread has pasted what the slot held, so memory stays at a few payloads
// and pictures per worker. The
// slots and the decoders are kept for the next rebuild; the threads are
// started for each rebuild and joined before Run returns.
//
// Threads: Run from one thread at a time (the playback thread). The reader
// is read from the workers concurrently (RecordingFile::ReadAt is safe for
// that).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/jpeg_lib.h"
#include "common/recording_file.h"
#include "common/tag_index.h"

namespace pellorin {

class RebuildPipeline {
public:
    // Each worker decodes into its slots in turn, so it can decode its next
    // record while the last one waits to be pasted.
    static constexpr size_t kSlotsPerWorker = 2;

    // Gets each decoded picture (rows packed, the record's rectangle).
    using Paste = std::function<void(const common::tagINDEX& record, const uint8_t* pixels)>;

    // How many workers a rebuild uses on this machine.
    static int DefaultWorkers();

    explicit RebuildPipeline(int workers = DefaultWorkers());
    ~RebuildPipeline();
    RebuildPipeline(const RebuildPipeline&) = delete;
    RebuildPipeline& operator=(const RebuildPipeline&) = delete;

    // Reads and decodes the records at `positions` (none a key-frame marker,
    // each payload at most `maxPayload` bytes) and pastes them in order.
    // Stops at the first record that cannot be read or decoded and returns
    // false; the records before it have been pasted.
    bool Run(common::RecordingFile& reader, const std::vector<common::RecordingFile::Position>& positions,
             size_t maxPayload, const Paste& paste);

private:
    struct Slot {
        enum class State { Free, Ready, Failed };
        State state = State::Free;
        size_t index = 0;  // which entry of the list the slot holds
        common::tagINDEX record;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> pixels;
        std::unique_ptr<common::JpegLib> decoder;
    };

    void Work(size_t worker, size_t workers, common::RecordingFile& reader,
              const std::vector<common::RecordingFile::Position>& positions, size_t maxPayload);
    // Reads and decodes one record into the slot; false when it cannot.
    static bool Decode(Slot& slot, common::RecordingFile& reader, common::RecordingFile::Position position,
                       size_t maxPayload);

    const size_t workers_;
    std::vector<Slot> slots_;  // kSlotsPerWorker per worker
    std::mutex mutex_;
    std::condition_variable changed_;
    bool abort_ = false;
};

}  // namespace pellorin
