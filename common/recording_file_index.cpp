// The read side of RecordingFile: loading the index, positioning by time,
// finding key frames and reading records with their payloads.
#include "common/recording_file.h"

#include <algorithm>
#include <array>

#include "platform/base/byte_order.h"

namespace common {
namespace {

// An index ends after this many unwritten slots in a row (an unfinalised
// file: its header still reads "0000").
constexpr int kUnwrittenRunEnd = 5;

// Reads the index of a local file in large blocks rather than one record per
// system call; a full index is 10 MB.
class LocalIndexSource : public RecordingFile::IndexSource {
public:
    explicit LocalIndexSource(const LockedFile& file) : file_(file) {}

    bool ReadHeaderWord(uint32_t& word) override {
        uint8_t bytes[RecordingFile::kHeaderSize];
        if (file_.ReadAt(0, bytes, sizeof bytes) != sizeof bytes) return false;
        word = platform::ReadLe32(bytes);
        return true;
    }

    uint64_t Length() const override { return file_.Length(); }

    void BeginIndex(uint32_t from, uint32_t bound) override {
        next_ = from;
        bound_ = bound;
        begin_ = end_ = 0;
    }

    size_t ReadIndex(uint8_t* out, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (begin_ == end_ && !Refill()) break;
            const size_t n = std::min(size - done, end_ - begin_);
            std::copy_n(buffer_.data() + begin_, n, out + done);
            begin_ += n;
            done += n;
        }
        return done;
    }

private:
    bool Refill() {
        if (next_ >= bound_) return false;
        const size_t want = std::min<size_t>(buffer_.size(), bound_ - next_);
        const size_t got = file_.ReadAt(next_, buffer_.data(), want);
        next_ += static_cast<uint32_t>(got);
        begin_ = 0;
        end_ = got;
        if (got < want) bound_ = next_;  // end of file or a read error: nothing more
        return got != 0;
    }

    const LockedFile& file_;
    std::array<uint8_t, 64 * 1024> buffer_;
    uint32_t next_ = 0;
    uint32_t bound_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Fills the 32 bytes of `out` that a copy of a record moves, keeping the
// caller's payload buffer.
void CopyRecord(const tagINDEX& from, tagINDEX& out) {
    uint8_t* const data = out.data;
    out = from;
    out.data = data;
}

}  // namespace

bool RecordingFile::LoadIndex() {
    if (urlMode_) return LoadIndexUrl();
    LocalIndexSource source(file_);
    return LoadIndexFrom(source);
}

void RecordingFile::ClearIndex() {
    records_.clear();
    keyFrames_.clear();
    duration_ = 0;
}

bool RecordingFile::LoadIndexFrom(IndexSource& source) {
    ClearIndex();
    SetPlayCursor(0);

    uint32_t header = 0;
    if (!source.ReadHeaderWord(header)) {
        headerWord_ = 0;
        return false;
    }
    headerWord_ = header;

    // The index area: the older layout's whole reserve, the reserve of an
    // unfinalised file, or up to H of a finalised one. Never past the data
    // start, so a full reserve or a damaged H cannot turn payload bytes into
    // records.
    uint32_t from = kHeaderSize;
    uint32_t bound;
    if (header == kOlderLayoutWord) {
        from = 0;
        bound = kOlderIndexEnd;
    } else if (header == index_record::kUnwritten) {
        bound = kDataStart;
    } else {
        bound = std::min(header, kDataStart);
    }

    if (bound >= from && bound - from >= index_record::kSize) {
        source.BeginIndex(from, bound);
        // Room for every record the index area and the file can hold, taken
        // at once: growing a list of up to 13 MB step by step costs far more
        // than the loading itself. Pages never filled are never touched, and
        // the spare room goes again below.
        const uint64_t available = std::min<uint64_t>(bound, source.Length());
        if (available > from) records_.reserve((available - from) / index_record::kSize);
        Rect fullArea;  // empty until the first record with an area
        bool keyNext = false;
        int unwritten = 0;
        uint32_t consumed = from;
        uint8_t bytes[index_record::kSize];
        while (unwritten < kUnwrittenRunEnd && bound - consumed >= index_record::kSize) {
            if (source.ReadIndex(bytes, sizeof bytes) != sizeof bytes) break;
            consumed += index_record::kSize;
            tagINDEX record;
            index_record::Decode(bytes, record);

            if (fullArea.IsEmpty()) fullArea = record.rect;
            const bool listed = record.type != index_record::kTypeDeleted;
            if (listed) {
                // Stored flags are never trusted; they are derived here.
                record.flags = record.rect == fullArea ? index_record::kFlagsFullFrame : index_record::kFlagsPartial;
                records_.push_back(record);
            }
            if (keyNext) {
                keyFrames_.push_back(record);
                keyNext = false;
            }
            if (record.size == index_record::kSizeKeyFrameMarker) {
                fullArea = record.rect;
                keyNext = true;
            }
            if (record.size == index_record::kUnwritten) {
                if (listed) records_.pop_back();
                ++unwritten;
            } else {
                unwritten = 0;
            }
        }
    }

    if (records_.empty()) return false;
    if (records_.size() < records_.capacity() / 2) records_.shrink_to_fit();
    duration_ = records_.back().time;
    if (keyFrames_.empty()) keyFrames_.push_back(records_.front());
    SetPlayCursor(0);
    return true;
}

bool RecordingFile::Seek(uint32_t t) {
    if (records_.empty()) return false;
    if (t == 0 || t == 1) {
        SetPlayCursor(0);
        return true;
    }
    // The first bracketing pair wins; times are only non-decreasing, so a
    // time equal to a record's time is bracketed by no pair.
    for (Position i = 0; i + 1 < records_.size(); ++i) {
        if (records_[i].time < t && t < records_[i + 1].time) {
            MoveForSeek(i);
            return true;
        }
    }
    return false;
}

void RecordingFile::SeekNearest(uint32_t t) {
    if (records_.empty()) return;
    // The first record later than t, walked in file order as Seek walks
    // it: a crafted index need not be in time order.
    Position later = 0;
    while (later < records_.size() && records_[later].time <= t) ++later;
    MoveForSeek(later == 0 ? 0 : later - 1);
}

void RecordingFile::MoveForSeek(Position position) {
    SetPlayCursor(position);
    playTime_.store(records_[position].time);
    bufferSignalled_.store(false);
    // Last, so that the download thread that sees it finds the cursor and
    // play time already in place.
    seeked_.store(true);
}

Rect RecordingFile::KeyFrameRect(uint32_t t) const {
    if (keyFrames_.empty()) return {};
    size_t i = 0;
    while (i < keyFrames_.size() && keyFrames_[i].time < t) ++i;
    if (i != 0) --i;
    return keyFrames_[i].rect;
}

RecordingFile::Position RecordingFile::FindKeyFrame(uint32_t t) const {
    if (records_.empty()) return 0;
    return KeyFrameBefore(std::min(playCursor(), records_.size() - 1), t);
}

RecordingFile::Position RecordingFile::KeyFrameBefore(Position from, uint32_t t) const {
    const Rect key = KeyFrameRect(t);
    for (Position p = from + 1; p-- > 0;) {
        if (records_[p].rect == key) return p;
    }
    return 0;
}

int RecordingFile::NextFrame(tagINDEX& out, size_t capacity, bool skipPayload, bool rewind) {
    {
        std::lock_guard lock(cursorMutex_);
        if (rewind) playCursor_ = 0;
        if (playCursor_ >= records_.size()) return kEnd;
        CopyRecord(records_[playCursor_], out);
        ++playCursor_;
    }
    if (out.size == index_record::kSizeKeyFrameMarker) return kKeyFrameMarker;
    if (skipPayload) return kFrame;
    if (out.size == 0) return kNoPayload;
    return ReadPayload(out, capacity) ? kFrame : kNoPayload;
}

int RecordingFile::ReadAt(tagINDEX& out, size_t capacity, Position position) {
    if (position >= records_.size()) return kEnd;
    if (records_[position].size == index_record::kSizeKeyFrameMarker) {
        ++position;
        if (position >= records_.size()) return kEnd;
    }
    CopyRecord(records_[position], out);
    return ReadPayload(out, capacity) ? kFrame : kNoPayload;
}

bool RecordingFile::ReadPayload(tagINDEX& record, size_t capacity) {
    if (record.size > capacity) return false;
    if (record.size == 0) return true;
    if (record.data == nullptr) return false;
    return urlMode_ ? ReadPayloadUrl(record) : ReadPayloadLocal(record);
}

bool RecordingFile::ReadPayloadLocal(tagINDEX& record) {
    return file_.ReadAt(record.offset, record.data, record.size) == record.size;
}

}  // namespace common
