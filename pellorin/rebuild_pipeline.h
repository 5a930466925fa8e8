#pragma once
// RebuildPipeline: decodes the records of a seek rebuild on several threads
// and pastes the pictures in record order. Decoding a record does not
// depend on the picture it is pasted into; only the pasting order matters.
//
// The records of the list are decoded into a ring of slots: entry j of the
// list goes to slot j mod S, and a worker takes the next entry as soon as
// its slot has been pasted, so the decoding runs at most S entries ahead of
// the pasting. Whichever worker finds the next entry in turn ready pastes
// it, and every ready one after it, one paste at a time.
//
// Memory: the slots' payload and picture buffers together never hold more
// than kMemoryBudget, however many slots there are. An entry is taken only
// when its buffers fit the budget beside those of the entries in flight
// (buffers of slots that wait empty are given back to make room); entries
// are taken in order and every taken one is pasted in turn, so the next
// entry always gets its room in the end. Buffers are not cleared: a decode
// writes every byte that is read.
//
// The first record, the key frame, is decoded and pasted by the calling
// thread straight into the canvas meanwhile. The threads are started for
// each rebuild and joined before Run returns; the decoders and the slots'
// buffers are kept for the next rebuild (a buffer that grew past
// kKeptBufferBytes is given back).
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
    // Gets each decoded picture (rows packed, the record's rectangle).
    using Paste = std::function<void(const common::tagINDEX& record, const uint8_t* pixels)>;
    // Reads, decodes and pastes the first record on the calling thread, in
    // buffers of the caller's; false when it cannot.
    using PasteFirst = std::function<bool(common::RecordingFile::Position position)>;

    // Entries decoded ahead of the pasting, whatever the number of workers:
    // while one worker decodes a large picture, which holds up the pasting,
    // the others go on decoding the records after it. (Memory is bounded by
    // the budget, not by the slots.)
    static constexpr size_t kSlots = 64;
    // Larger slot buffers do not stay between rebuilds: what stays is at
    // most kSlots x 2 x kKeptBufferBytes (32 MiB).
    static constexpr size_t kKeptBufferBytes = 256 << 10;
    // What the slots' buffers may hold at once: the largest picture a
    // canvas takes and the largest payload the player reads fit together.
    static constexpr size_t kMemoryBudget = size_t{128} << 20;

    // How many workers a rebuild uses here: as many as the processors this
    // process may run on (sched_getaffinity), at most 4.
    static int DefaultWorkers();

    explicit RebuildPipeline(int workers = DefaultWorkers());
    ~RebuildPipeline();
    RebuildPipeline(const RebuildPipeline&) = delete;
    RebuildPipeline& operator=(const RebuildPipeline&) = delete;

    // Reads and decodes the records at `positions` (none a key-frame marker,
    // each payload at most `maxPayload` bytes) and pastes them in order; the
    // first (the key frame, the largest) through `pasteFirst` on this thread
    // while the workers decode the others. Stops at the first record that
    // cannot be read or decoded and returns false; the records before it
    // have been pasted.
    bool Run(common::RecordingFile& reader, const std::vector<common::RecordingFile::Position>& positions,
             size_t maxPayload, const PasteFirst& pasteFirst, const Paste& paste);

private:
    // A buffer that only grows, left uninitialised.
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };
    struct Slot {
        enum class State { Free, Decoding, Ready, Failed };
        State state = State::Free;
        size_t index = 0;  // the entry of the list the slot holds
        common::tagINDEX record;
        Buffer payload;
        Buffer pixels;
    };

    void Work(size_t worker, common::RecordingFile& reader,
              const std::vector<common::RecordingFile::Position>& positions, size_t maxPayload, const Paste& paste);
    // Pastes the next entries in order while they are ready (lock held on
    // entry and exit).
    void PasteInOrder(std::unique_lock<std::mutex>& lock, const Paste& paste);
    // Lock held: whether the next entry can be taken into its slot now,
    // giving back buffers of empty slots when that makes room.
    bool CanTakeNext(const std::vector<common::tagINDEX>& records,
                     const std::vector<common::RecordingFile::Position>& positions);
    // Lock held: grows the slot's buffers for `record` within the budget;
    // false when it cannot (the entry then fails).
    bool Reserve(Slot& slot, const common::tagINDEX& record);
    // Lock held: gives back a buffer and its share of the budget.
    void Release(Buffer& buffer);
    // Reads and decodes one record into the slot, whose buffers hold it;
    // false when it cannot.
    static bool Decode(Slot& slot, std::unique_ptr<common::JpegLib>& decoder, common::RecordingFile& reader,
                       common::RecordingFile::Position position);

    const size_t workers_;
    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<common::JpegLib>> decoders_;  // one per worker

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t count_ = 0;      // entries in the list of this rebuild
    size_t nextClaim_ = 0;  // the next entry to decode
    size_t nextPaste_ = 0;  // the next entry to paste
    bool pasting_ = false;  // a worker is pasting
    bool failed_ = false;   // an entry could not be read or decoded
    size_t held_ = 0;       // bytes in the slots' buffers, at most kMemoryBudget
};

}  // namespace pellorin
