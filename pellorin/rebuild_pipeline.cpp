#include "pellorin/rebuild_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "common/frame_canvas.h"
#include "common/ijl_jpeg_lib.h"
#include "pellorin/play_engine.h"
#include "platform/base/text_error.h"

namespace pellorin {

using common::RecordingFile;

// Any record a rebuild pastes fits the budget on its own, so the next entry
// always gets its room once the ones before it are pasted.
static_assert(RebuildPipeline::kMemoryBudget >=
              common::FrameCanvas::kMaxImageBytes + PlayEngine::kPayloadBufferSize);

namespace {

// Bytes of the decoded picture of `rect`, rows packed; 0 when it has none.
size_t PictureBytes(const common::Rect& rect) {
    int width = 0;
    int height = 0;
    if (!rect.SidesWithin(common::JpegLib::kMaxSide, width, height)) return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

// What growing a buffer of `size` bytes to `need` adds.
size_t Growth(size_t size, size_t need) { return need > size ? need - size : 0; }

// The processors this process may run on: a process confined to two of
// eight (taskset, a container's cpuset) must not start threads for eight.
unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace

int RebuildPipeline::DefaultWorkers() {
    // One decoder per processor: the playback thread only decodes the key
    // frame meanwhile and then waits, and so does the user-interface
    // thread. Beyond four decoders the in-order pasting is what limits.
    return static_cast<int>(std::clamp(UsableProcessors(), 1u, 4u));
}

RebuildPipeline::RebuildPipeline(int workers)
    : workers_(static_cast<size_t>(std::max(workers, 1))), slots_(kSlots), decoders_(workers_) {}

RebuildPipeline::~RebuildPipeline() = default;

bool RebuildPipeline::Run(RecordingFile& reader, const std::vector<RecordingFile::Position>& positions,
                          size_t maxPayload, const PasteFirst& pasteFirst, const Paste& paste) {
    if (positions.empty()) return true;
    {
        std::lock_guard lock(mutex_);
        count_ = positions.size();
        nextClaim_ = 1;  // the first is this thread's
        nextPaste_ = 0;
        pasting_ = true;  // and so is the turn, until it is pasted
        failed_ = false;
        for (Slot& slot : slots_) slot.state = Slot::State::Free;
    }
    std::vector<std::thread> threads;
    const size_t workers = std::min(workers_, positions.size() - 1);
    threads.reserve(workers);
    try {
        for (size_t worker = 0; worker < workers; ++worker) {
            threads.emplace_back([&, worker] { Work(worker, reader, positions, maxPayload, paste); });
        }
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex_);
        failed_ = true;  // the threads that did start leave; the caller rebuilds on its own
    }

    const bool first = pasteFirst(positions[0]);
    {
        std::unique_lock lock(mutex_);
        pasting_ = false;
        if (first) {
            nextPaste_ = 1;
            PasteInOrder(lock, paste);
        } else {
            failed_ = true;
        }
    }
    changed_.notify_all();

    bool complete;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return nextPaste_ == count_ || failed_; });
        complete = !failed_;
        failed_ = true;  // whatever is still decoding is not wanted
    }
    changed_.notify_all();
    for (std::thread& thread : threads) thread.join();
    {
        std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.payload.size > kKeptBufferBytes) Release(slot.payload);
            if (slot.pixels.size > kKeptBufferBytes) Release(slot.pixels);
        }
    }
    return complete;
}

void RebuildPipeline::Work(size_t worker, RecordingFile& reader, const std::vector<RecordingFile::Position>& positions,
                           size_t maxPayload, const Paste& paste) {
    const auto& records = reader.records();
    std::unique_lock lock(mutex_);
    for (;;) {
        // The next entry, once the slot it goes to has been pasted and its
        // buffers fit the budget.
        changed_.wait(lock, [&] { return failed_ || nextClaim_ == count_ || CanTakeNext(records, positions); });
        if (failed_ || nextClaim_ == count_) return;
        const size_t index = nextClaim_++;
        Slot& slot = slots_[index % slots_.size()];
        slot.state = Slot::State::Decoding;
        slot.index = index;
        const common::tagINDEX& listed = records[positions[index]];
        const bool reserved = listed.size <= maxPayload && Reserve(slot, listed);
        lock.unlock();
        const bool decoded = reserved && Decode(slot, decoders_[worker], reader, positions[index]);
        lock.lock();
        slot.state = decoded ? Slot::State::Ready : Slot::State::Failed;
        PasteInOrder(lock, paste);
    }
}

void RebuildPipeline::PasteInOrder(std::unique_lock<std::mutex>& lock, const Paste& paste) {
    // The turn passes from worker to worker without waking anyone: who
    // finds the next entry ready pastes it and the ready ones after it.
    if (pasting_) return;
    pasting_ = true;
    while (!failed_ && nextPaste_ < count_) {
        Slot& next = slots_[nextPaste_ % slots_.size()];
        if (next.index != nextPaste_ || (next.state != Slot::State::Ready && next.state != Slot::State::Failed)) break;
        if (next.state == Slot::State::Failed) {
            failed_ = true;
            break;
        }
        lock.unlock();
        paste(next.record, next.pixels.bytes.get());
        lock.lock();
        next.state = Slot::State::Free;
        ++nextPaste_;
        changed_.notify_all();
    }
    pasting_ = false;
    changed_.notify_all();
}

bool RebuildPipeline::CanTakeNext(const std::vector<common::tagINDEX>& records,
                                  const std::vector<RecordingFile::Position>& positions) {
    Slot& slot = slots_[nextClaim_ % slots_.size()];
    if (slot.state != Slot::State::Free) return false;
    const common::tagINDEX& listed = records[positions[nextClaim_]];
    const size_t growth = Growth(slot.payload.size, listed.size) + Growth(slot.pixels.size, PictureBytes(listed.rect));
    if (held_ + growth <= kMemoryBudget) return true;
    // Room is made from slots that wait empty; their buffers are only
    // a cache for the next rebuild.
    for (Slot& other : slots_) {
        if (&other == &slot || other.state != Slot::State::Free) continue;
        Release(other.payload);
        Release(other.pixels);
    }
    if (held_ + growth <= kMemoryBudget) return true;
    // With nothing else held no room will come: the entry is taken and
    // fails in Reserve, rather than waiting for ever.
    return held_ == slot.payload.size + slot.pixels.size;
}

bool RebuildPipeline::Reserve(Slot& slot, const common::tagINDEX& record) {
    const size_t pixels = PictureBytes(record.rect);
    if (pixels == 0) return false;
    if (held_ + Growth(slot.payload.size, record.size) + Growth(slot.pixels.size, pixels) > kMemoryBudget) return false;
    for (auto [buffer, need] : {std::pair{&slot.payload, size_t{record.size}}, std::pair{&slot.pixels, pixels}}) {
        if (buffer->size >= need) continue;
        Release(*buffer);
        buffer->bytes.reset(new (std::nothrow) uint8_t[need]);
        if (!buffer->bytes) return false;
        buffer->size = need;
        held_ += need;
    }
    return true;
}

void RebuildPipeline::Release(Buffer& buffer) {
    held_ -= buffer.size;
    buffer.bytes.reset();
    buffer.size = 0;
}

bool RebuildPipeline::Decode(Slot& slot, std::unique_ptr<common::JpegLib>& decoder, RecordingFile& reader,
                             RecordingFile::Position position) {
    try {
        if (!decoder) {
            decoder = std::make_unique<common::IJL_JpegLib>(PlayEngine::kDecoderQuality,
                                                            PlayEngine::kDecoderBitsPerPixel);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const platform::TextError&) {
        return false;
    }
    slot.record.data = slot.payload.bytes.get();
    if (reader.ReadAt(slot.record, slot.payload.size, position) != RecordingFile::kFrame) return false;
    return decoder->Decode(slot.record.rect, slot.pixels.bytes.get(), slot.pixels.size, slot.record.data,
                           slot.record.size) == common::JpegLib::kOk;
}

}  // namespace pellorin
