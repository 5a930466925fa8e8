/*
 * Writes the cutter's output through the platform writer. Open and MakeWriter take the stream
 * numbers and the video input index from the stored profile, and Attach gives the output
 * descriptor to the writer. The Write methods turn each source time into a written time: video is
 * moved back by the segment's offset, while audio is rebased so that a segment's first sample
 * lands on the end mark. WriteStream writes and flushes each sample, and Succeeded keeps the first
 * writer failure in failure_. Reset ends and drops the writer.
 */
#include "wmcutter/cwmv_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/file_descriptor.h"

namespace wmcutter {

using platform::MediaSucceeded;
using platform::WmMajorType;

CWmvFile::CWmvFile() = default;

CWmvFile::~CWmvFile() { Reset(); }

void CWmvFile::SetProfile(const platform::WmProfile& profile) { profile_ = profile; }

bool CWmvFile::Open(const std::string& path) {
    // This also ends any file the object was still writing before it is replaced.
    Reset();  // bases unset, end marks 0, an earlier file ended
    failure_.clear();
    if (path.empty()) return false;
    std::unique_ptr<platform::WmWriter> writer = MakeWriter();
    if (!writer) return false;
    ::unlink(path.c_str());
    // Made anew, never opened: a file or link that somebody put at the path
    // since the unlink fails the open instead of being written through.
    platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Attach refuses the invalid descriptor and returns false, so this message is what
    // WriteFailure reports.
    if (!file.Valid()) failure_ = std::string("making the file failed: ") + std::strerror(errno);
    return Attach(std::move(writer), std::move(file));
}

bool CWmvFile::Open(platform::FileDescriptor file) {
    Reset();
    failure_.clear();
    std::unique_ptr<platform::WmWriter> writer = MakeWriter();
    return writer && Attach(std::move(writer), std::move(file));
}

std::unique_ptr<platform::WmWriter> CWmvFile::MakeWriter() {
    if (!profile_) return nullptr;
    // The stream numbers are overwritten here, and with several streams of one type the last one
    // wins. Without a video stream videoInput_ stays -1, so WriteUncompressedVideo refuses.
    videoInput_ = -1;
    for (size_t i = 0; i < profile_->streams.size(); ++i) {
        const platform::WmStreamConfig& stream = profile_->streams[i];
        if (stream.streamType == WmMajorType::Audio) {
            audioStreamNumber_ = stream.streamNumber;
        } else if (stream.streamType == WmMajorType::Video) {
            videoStreamNumber_ = stream.streamNumber;
            videoInput_ = static_cast<int>(i);
        } else {
            std::printf("Error: profile contains unrecognized media type.\n");
            std::fflush(stdout);
            return nullptr;
        }
    }
    auto writer = std::make_unique<platform::WmWriter>();
    if (!MediaSucceeded(writer->SetProfile(*profile_))) return nullptr;
    return writer;
}

bool CWmvFile::Attach(std::unique_ptr<platform::WmWriter> writer, platform::FileDescriptor file) {
    // On failure writer_ stays null, as Reset left it, so every later write returns false.
    if (!file.Valid() || !MediaSucceeded(writer->SetOutput(std::move(file)))) return false;
    writer_ = std::move(writer);
    return true;
}

bool CWmvFile::BeginWriting(bool keepInputs) {
    if (!writer_) return false;
    if (!keepInputs) {
        for (uint32_t i = 0; i < writer_->InputCount(); ++i) writer_->SetInputCompressed(i, true);
    }
    return Succeeded(MediaSucceeded(writer_->BeginWriting()));
}

void CWmvFile::SetTimeOffset(int64_t ms) {
    // 1500 ms becomes 15,000,000 in 100-ns units.
    timeOffset_ = ms * 10'000;
    videoBase_ = audioBase_ = kUnset;
    // With video ending at 40,000,000 and audio at 39,800,000, both marks become 40,000,000, so
    // the next segment continues after the later stream.
    videoEndMark_ = audioEndMark_ = std::max(videoEndMark_, audioEndMark_);
}

bool CWmvFile::WriteVideo(uint64_t time, uint32_t duration, const platform::WmSample& sample, uint32_t flags) {
    if (!writer_) return false;
    if (videoBase_ == kUnset) {
        // After a join, video that overlaps what is written already is
        // dropped until a sample reaches the end mark.
        if (time < videoEndMark_) return false;
        // With an end mark of 40,000,000 and a first sample at 52,000,000, the base is 12,000,000.
        // The written time is still time minus timeOffset_; the base only drops later samples
        // earlier than it.
        videoBase_ = videoEndMark_ == 0 ? 0 : time - videoEndMark_;
    }
    if (time < videoBase_) return false;
    return WriteStream(videoStreamNumber_, static_cast<int64_t>(time) - timeOffset_, duration, sample, flags,
                       videoEndMark_);
}

bool CWmvFile::WriteAudio(uint64_t time, uint32_t duration, const platform::WmSample& sample, uint32_t flags) {
    if (!writer_) return false;
    // With an end mark of 40,000,000 and a first sample at 52,000,000, the base is 12,000,000 and
    // that sample is written at 40,000,000. A first sample before the mark gets base 0 and is
    // written at its own time.
    if (audioBase_ == kUnset) audioBase_ = time < audioEndMark_ ? 0 : time - audioEndMark_;
    if (time < audioBase_) return false;
    return WriteStream(audioStreamNumber_, static_cast<int64_t>(time - audioBase_), duration, sample, flags,
                       audioEndMark_);
}

bool CWmvFile::WriteStream(uint16_t streamNumber, int64_t written, uint32_t duration,
                           const platform::WmSample& sample, uint32_t flags, uint64_t& endMark) {
    // Times before 0 are counted here; the writer counts its own drops.
    if (written < 0) {
        ++droppedOwn_;
        return false;
    }
    const bool ok = MediaSucceeded(
        writer_->WriteStreamSample(streamNumber, static_cast<uint64_t>(written), duration, flags, sample));
    // Flush runs after every sample, even one whose write failed. The end mark moves only when
    // both the write and the flush succeed.
    if (!Succeeded(MediaSucceeded(writer_->Flush())) || !Succeeded(ok)) return false;
    endMark = static_cast<uint64_t>(written) + duration;
    return true;
}

bool CWmvFile::Succeeded(bool written) {
    if (written) return true;
    if (failure_.empty() && writer_) failure_ = writer_->WriteFailure();
    return false;
}

bool CWmvFile::WriteUncompressedVideo(uint64_t time, const platform::WmSample& sample, uint32_t flags) {
    if (!writer_ || videoInput_ < 0) return false;
    // The first frame, or any frame earlier than the base, becomes the new base, and each frame is
    // written at its distance from it.
    if (videoBase_ == kUnset || time < videoBase_) videoBase_ = time;
    return Succeeded(
        MediaSucceeded(writer_->WriteSample(static_cast<uint32_t>(videoInput_), time - videoBase_, flags, sample)));
}

bool CWmvFile::Reset() {
    videoBase_ = audioBase_ = kUnset;
    videoEndMark_ = audioEndMark_ = 0;
    if (!writer_) return failure_.empty();
    // EndWriting's failure is recorded only when nothing failed earlier. The writer's drop count
    // moves into droppedOwn_ before the writer is released, so DroppedSamples keeps counting
    // across files.
    const bool ended = MediaSucceeded(writer_->EndWriting());
    if (failure_.empty()) failure_ = writer_->WriteFailure();
    if (!ended && failure_.empty()) failure_ = "ending the file failed";
    droppedOwn_ += writer_->DroppedSamples();
    writer_.reset();
    return ended && failure_.empty();
}

uint64_t CWmvFile::DroppedSamples() const { return droppedOwn_ + (writer_ ? writer_->DroppedSamples() : 0); }

}  // namespace wmcutter
