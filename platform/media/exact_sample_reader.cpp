#include "platform/media/exact_sample_reader.h"

#include "platform/media/read_stream.h"

namespace platform {
namespace {

// Reading forward up to this many bytes is cheaper than a seek, which lands
// up to a key-frame distance early anyway.
constexpr int64_t kReadAheadBytes = 4 * 1024 * 1024;
// How far before the entry's time a seek aims: the file's index has one
// entry a second.
constexpr uint64_t kSeekMargin = 10'000'000;

bool Same(const SampleEntry& a, const SampleEntry& b) {
    return a.streamIndex == b.streamIndex && a.time == b.time && a.size == b.size && a.position == b.position;
}

}  // namespace

ExactSampleReader::ExactSampleReader(ReadStream& stream, const SampleTable& table,
                                     std::unique_ptr<AsfDemuxer> demuxer, int seekStream)
    : stream_(stream), table_(table), demuxer_(std::move(demuxer)), seekStream_(seekStream) {}

ExactSampleReader::~ExactSampleReader() = default;

bool ExactSampleReader::Read(size_t index, AVPacket* packet) {
    if (index >= table_.Size()) return false;
    const SampleEntry& wanted = table_[index];
    if (known_ && next_ <= index && next_ < table_.Size() &&
        wanted.position - table_[next_].position <= kReadAheadBytes) {
        if (ReadForward(index, packet)) return true;
    } else if (seekStream_ >= 0 && wanted.time > kSeekMargin &&
               demuxer_->SeekBefore(seekStream_, wanted.time - kSeekMargin)) {
        known_ = false;
        if (ReadForward(index, packet)) return true;
    }
    return Restart() && ReadForward(index, packet);
}

bool ExactSampleReader::ReadForward(size_t index, AVPacket* packet) {
    SampleEntry delivered;
    while (demuxer_->Next(packet, delivered)) {
        size_t found = SampleTable::kNone;
        if (known_ && next_ < table_.Size() && Same(table_[next_], delivered)) {
            found = next_;
        } else {
            found = table_.Find(delivered, known_ ? next_ : 0);
        }
        if (found == SampleTable::kNone) break;
        next_ = found + 1;
        known_ = true;
        if (found == index) return true;
        if (found > index) return false;  // the demuxer passed the entry over
    }
    known_ = false;
    return false;
}

bool ExactSampleReader::Restart() {
    MediaResult result = kMediaOk;
    std::unique_ptr<AsfDemuxer> demuxer = AsfDemuxer::Open(stream_, result);
    if (!demuxer) return false;
    demuxer->SetTimeLead(demuxer_->TimeLead());
    demuxer_ = std::move(demuxer);
    next_ = 0;
    known_ = true;
    return true;
}

}  // namespace platform
