#include "pellorin/rebuild_pipeline.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "common/ijl_jpeg_lib.h"
#include "pellorin/play_engine.h"
#include "platform/base/text_error.h"

namespace pellorin {

using common::RecordingFile;

int RebuildPipeline::DefaultWorkers() {
    // One core stays with the user-interface thread; beyond four decoders
    // the in-order pasting is what limits.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

RebuildPipeline::RebuildPipeline(int workers)
    : workers_(static_cast<size_t>(std::max(workers, 1))), slots_(workers_ * kSlotsPerWorker), decoders_(workers_) {}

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
    for (Slot& slot : slots_) {
        if (slot.payload.size() > kKeptBufferBytes) std::vector<uint8_t>().swap(slot.payload);
        if (slot.pixels.size() > kKeptBufferBytes) std::vector<uint8_t>().swap(slot.pixels);
    }
    return complete;
}

void RebuildPipeline::Work(size_t worker, RecordingFile& reader, const std::vector<RecordingFile::Position>& positions,
                           size_t maxPayload, const Paste& paste) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The next entry, once the slot it goes to has been pasted.
        changed_.wait(lock, [&] {
            return failed_ || nextClaim_ == count_ || slots_[nextClaim_ % slots_.size()].state == Slot::State::Free;
        });
        if (failed_ || nextClaim_ == count_) return;
        const size_t index = nextClaim_++;
        Slot& slot = slots_[index % slots_.size()];
        slot.state = Slot::State::Decoding;
        slot.index = index;
        lock.unlock();
        const bool decoded = Decode(slot, decoders_[worker], reader, positions[index], maxPayload);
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
        paste(next.record, next.pixels.data());
        lock.lock();
        next.state = Slot::State::Free;
        ++nextPaste_;
        changed_.notify_all();
    }
    pasting_ = false;
    changed_.notify_all();
}

bool RebuildPipeline::Decode(Slot& slot, std::unique_ptr<common::JpegLib>& decoder, RecordingFile& reader,
                             RecordingFile::Position position, size_t maxPayload) {
    const common::tagINDEX& listed = reader.records()[position];
    if (listed.size > maxPayload || listed.rect.IsEmpty()) return false;
    const size_t pixels = static_cast<size_t>(listed.rect.Width()) * static_cast<size_t>(listed.rect.Height()) * 3;
    try {
        if (slot.payload.size() < listed.size) slot.payload.resize(listed.size);
        if (slot.pixels.size() < pixels) slot.pixels.resize(pixels);
        if (!decoder) {
            decoder = std::make_unique<common::IJL_JpegLib>(PlayEngine::kDecoderQuality,
                                                            PlayEngine::kDecoderBitsPerPixel);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const platform::TextError&) {
        return false;
    }
    slot.record.data = slot.payload.data();
    if (reader.ReadAt(slot.record, slot.payload.size(), position) != RecordingFile::kFrame) return false;
    return decoder->Decode(slot.record.rect, slot.pixels.data(), slot.pixels.size(), slot.record.data,
                           slot.record.size) == common::JpegLib::kOk;
}

}  // namespace pellorin
