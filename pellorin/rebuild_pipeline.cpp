#include "pellorin/rebuild_pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#include "common/ijl_jpeg_lib.h"
#include "pellorin/play_engine.h"
#include "platform/base/text_error.h"

namespace pellorin {

using common::RecordingFile;

int RebuildPipeline::DefaultWorkers() {
    // One core stays with the user-interface thread; more than four
    // decoders gain little against the memory traffic of the pastes.
    if (const char* forced = std::getenv("H10_WORKERS")) return std::atoi(forced);
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

RebuildPipeline::RebuildPipeline(int workers)
    : workers_(static_cast<size_t>(std::max(workers, 1))), slots_(workers_ * kSlotsPerWorker) {}

RebuildPipeline::~RebuildPipeline() = default;

bool RebuildPipeline::Run(RecordingFile& reader, const std::vector<RecordingFile::Position>& positions,
                          size_t maxPayload, const Paste& paste) {
    const size_t count = positions.size();
    if (count == 0) return true;
    const size_t workers = std::min(workers_, count);
    {
        std::lock_guard lock(mutex_);
        abort_ = false;
        for (Slot& slot : slots_) slot.state = Slot::State::Free;
    }
    std::vector<std::thread> threads;
    threads.reserve(workers);
    bool complete = true;
    try {
        for (size_t worker = 0; worker < workers; ++worker) {
            threads.emplace_back([&, worker, workers] { Work(worker, workers, reader, positions, maxPayload); });
        }
    } catch (const std::system_error&) {
        complete = false;  // no thread: the caller rebuilds on its own
    }

    for (size_t index = 0; complete && index < count; ++index) {
        Slot& slot = slots_[index % (workers * kSlotsPerWorker)];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot.state != Slot::State::Free && slot.index == index; });
            if (slot.state == Slot::State::Failed) {
                complete = false;
                break;
            }
        }
        paste(slot.record, slot.pixels.data());
        {
            std::lock_guard lock(mutex_);
            slot.state = Slot::State::Free;
        }
        changed_.notify_all();
    }

    {
        std::lock_guard lock(mutex_);
        abort_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads) thread.join();
    return complete;
}

void RebuildPipeline::Work(size_t worker, size_t workers, RecordingFile& reader,
                           const std::vector<RecordingFile::Position>& positions, size_t maxPayload) {
    for (size_t index = worker; index < positions.size(); index += workers) {
        Slot& slot = slots_[index % (workers * kSlotsPerWorker)];
        {
            // The slot is this worker's alone while it is free.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return abort_ || slot.state == Slot::State::Free; });
            if (abort_) return;
        }
        const bool decoded = Decode(slot, reader, positions[index], maxPayload);
        {
            std::lock_guard lock(mutex_);
            slot.index = index;
            slot.state = decoded ? Slot::State::Ready : Slot::State::Failed;
        }
        changed_.notify_all();
        if (!decoded) return;
    }
}

bool RebuildPipeline::Decode(Slot& slot, RecordingFile& reader, RecordingFile::Position position, size_t maxPayload) {
    const common::tagINDEX& listed = reader.records()[position];
    if (listed.size > maxPayload || listed.rect.IsEmpty()) return false;
    const size_t pixels = static_cast<size_t>(listed.rect.Width()) * static_cast<size_t>(listed.rect.Height()) * 3;
    try {
        // The buffers grow to the largest record met and stay.
        if (slot.payload.size() < listed.size) slot.payload.resize(listed.size);
        if (slot.pixels.size() < pixels) slot.pixels.resize(pixels);
        if (!slot.decoder) {
            slot.decoder = std::make_unique<common::IJL_JpegLib>(PlayEngine::kDecoderQuality,
                                                                 PlayEngine::kDecoderBitsPerPixel);
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const platform::TextError&) {
        return false;
    }
    slot.record.data = slot.payload.data();
    if (reader.ReadAt(slot.record, slot.payload.size(), position) != RecordingFile::kFrame) return false;
    return slot.decoder->Decode(slot.record.rect, slot.pixels.data(), slot.pixels.size(), slot.record.data,
                                slot.record.size) == common::JpegLib::kOk;
}

}  // namespace pellorin
