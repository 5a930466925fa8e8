/*
 * Reads a media file through a synchronous reader built on a read-only stream, opened from a path
 * or from a descriptor. Opening records the profile, the duration and the audio and video stream
 * numbers, plus the video's picture, frame rate, FourCC, bitrate and stream index. SetParams
 * stores a segment and which streams to read; ReadSamples applies these in StartPass and then
 * either copies every sample to the writer (CopyPass) or, given a temporary file, scans the
 * segment's head up to its first key frame (HeadPass). The passes share rangeStart_, head_ and
 * keyFrameTime_ set by StartPass, so SetParams must come before ReadSamples.
 */
#include "wmcutter/creader.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/base/text.h"
#include "platform/ui/message_box.h"
#include "wmcutter/cro_stream.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/prepared_head.h"
#include "wmcutter/temp_file.h"

namespace wmcutter {

using platform::WmMajorType;
using platform::WmSample;
using platform::com::E_INVALIDARG;
using platform::com::Failed;
using platform::com::S_OK;

namespace {

// What the runtime's reader showed when the video stream's formats could not
// be read: a diagnostic on standard output and a modal box without caption.
void ReportFormatFailure(const char* diagnostic, const char* code) {
    std::fputs(diagnostic, stdout);
    std::fflush(stdout);
    platform::ui::MessageBox(platform::ui::Window::None, code, "", platform::ui::MB_OK);
}

}  // namespace

// avgTimePerFrame is in 100 ns units: 400,000 gives 10,000,000 / 400,000 = 25 frames a second, and
// 20,000,000 gives 0, raised to 1; zero or negative gives 15.
int32_t FrameRateFor(int64_t avgTimePerFrame) {
    if (avgTimePerFrame <= 0) return 15;
    // A frame time above one second would give 0, and the head re-encode
    // divides by the rate.
    return static_cast<int32_t>(std::max<int64_t>(1, 10'000'000 / avgTimePerFrame));
}

CReader::CReader() = default;

CReader::~CReader() = default;

HRESULT CReader::Open(const std::string& path) {
    // Empty paths and paths starting with "http" in any case are refused; CQuilletJob reports
    // E_INVALIDARG as no local file name.
    if (path.empty() || platform::StartsWithIgnoreAsciiCase(path, "http")) return E_INVALIDARG;
    auto stream = std::make_unique<CROStream>();
    const HRESULT result = stream->Open(path);
    if (Failed(result)) return result;
    // The pointer is taken before the stream moves away, and is stored only on success because
    // OpenStream clears source_ first.
    const CROStream* source = stream.get();
    const HRESULT opened = OpenStream(std::move(stream));
    if (!Failed(opened)) source_ = source;
    return opened;
}

// Opening from a descriptor leaves source_ null.
HRESULT CReader::Open(platform::FileDescriptor file) {
    auto stream = std::make_unique<CROStream>();
    const HRESULT result = stream->Open(std::move(file));
    if (Failed(result)) return result;
    return OpenStream(std::move(stream));
}

HRESULT CReader::OpenStream(std::unique_ptr<CROStream> stream) {
    // Cleared before opening, so a failed open leaves no stale prepared heads or stream pointer;
    // the synchronous reader is made once and reused.
    preparedHeads_.clear();
    source_ = nullptr;
    if (!reader_) reader_ = std::make_unique<platform::WmSyncReader>();
    HRESULT result = reader_->OpenStream(std::move(stream));
    if (Failed(result)) return result;
    profile_ = reader_->Profile();
    result = GetStreamNumbers(profile_);
    if (Failed(result)) return result;
    duration_ = reader_->Duration();
    return S_OK;
}

HRESULT CReader::Close() {
    preparedHeads_.clear();  // their threads stop before the source goes
    source_ = nullptr;
    reader_.reset();  // closes the file it reads
    profile_ = platform::WmProfile();
    replacementVideo_.reset();
    return S_OK;
}

// A name that is not found still gives S_OK with an empty value, so callers check the value rather
// than the result.
HRESULT CReader::GetAttributeByName(const std::string& name, std::optional<platform::WmAttribute>* value) const {
    if (!reader_ || !reader_->IsOpen()) return platform::com::E_UNEXPECTED;
    if (!value) return E_INVALIDARG;
    value->reset();
    const std::vector<platform::WmAttribute>& attributes = reader_->HeaderAttributes();
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const platform::WmAttribute& attribute) { return attribute.name == name; });
    if (found == attributes.end()) return S_OK;
    try {
        *value = *found;
    } catch (const std::bad_alloc&) {
        return platform::com::E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CReader::GetStreamNumbers(const platform::WmProfile& profile) {
    // Both are reset so that a kind missing from the profile stays 0, which StartPass and the
    // passes read as no such stream; with several streams of one kind, the last one wins.
    audioStreamNumber_ = videoStreamNumber_ = 0;
    for (size_t i = 0; i < profile.streams.size(); ++i) {
        const platform::WmStreamConfig& stream = profile.streams[i];
        if (stream.streamType == WmMajorType::Audio) {
            audioStreamNumber_ = stream.streamNumber;
        } else if (stream.streamType == WmMajorType::Video) {
            videoStreamNumber_ = stream.streamNumber;
            platform::WmMediaType output;
            // The output format is asked for by the stream's index in the profile, not by its
            // stream number.
            const HRESULT result = reader_->GetOutputFormat(static_cast<uint32_t>(i), output);
            if (Failed(result)) {
                ReportFormatFailure("Could not get output props", "init error19");
                return result;
            }
            if (!output.Video()) {
                ReportFormatFailure("Could not get media type", "init error20");
                return platform::kMediaInvalidData;
            }
            videoPicture_ = output.Video()->bmiHeader;
            const platform::VideoInfoHeader* video = stream.mediaType.Video();
            // Without a video header, the frame rate, FourCC, bitrate and index keep their earlier
            // values.
            if (!video) continue;
            frameRate_ = FrameRateFor(video->avgTimePerFrame);
            videoFourCC_ = video->bmiHeader.compression;
            if (stream.bitrate != 0) videoBitRate_ = stream.bitrate;
            videoStreamIndex_ = static_cast<uint32_t>(i);
        }
    }
    return S_OK;
}

HRESULT CReader::SetParams(uint64_t startMs, uint64_t endMs, bool compressedAudio, bool audioOn, bool videoOn) {
    // An end of 0 means to the file's end; otherwise the start must come first: SetParams(5000,
    // 5000) fails and leaves the stored segment as it was.
    if (endMs != 0 && startMs >= endMs) return E_INVALIDARG;
    segmentStart_ = startMs;
    segmentEnd_ = endMs;
    compressedAudio_ = compressedAudio;
    audioOn_ = audioOn;
    videoOn_ = videoOn;
    return S_OK;
}

HRESULT CReader::ReadSamples(CWmvFile& writer, TempFile* temp) {
    if (!reader_) return platform::kMediaUnexpected;
    const HRESULT result = StartPass();
    if (Failed(result)) return result;
    return temp ? HeadPass(*temp) : CopyPass(writer);
}

HRESULT CReader::StartPass() {
    HRESULT result = S_OK;
    if (audioStreamNumber_ != 0) {
        // Audio is read compressed or decoded as the flag says; video is always read compressed.
        result = reader_->SetStreamsSelected(audioStreamNumber_, audioOn_);
        if (!Failed(result)) result = reader_->SetReadStreamSamples(audioStreamNumber_, compressedAudio_);
        if (Failed(result)) return result;
    }
    if (videoStreamNumber_ != 0) {
        result = reader_->SetStreamsSelected(videoStreamNumber_, videoOn_);
        if (!Failed(result)) result = reader_->SetReadStreamSamples(videoStreamNumber_, true);
        if (Failed(result)) return result;
    }
    // Milliseconds times 10,000 give 100 ns units: 12,500 ms becomes 125,000,000; a length of 0
    // reads to the end.
    rangeStart_ = segmentStart_ * 10'000;
    rangeLength_ = segmentEnd_ == 0 ? 0 : (segmentEnd_ - segmentStart_) * 10'000;
    result = reader_->SetRange(rangeStart_, rangeLength_);
    if (Failed(result)) return result;
    keyFrameTime_ = static_cast<uint32_t>(segmentEnd_);
    head_ = HeadPassResult{};
    // With no key frame found, cleanPoint stays at the segment's end, so CutSegment copies nothing
    // after it.
    head_.cleanPoint = segmentEnd_ == 0 ? UINT64_MAX : segmentEnd_ * 10'000;
    return S_OK;
}

HRESULT CReader::CopyPass(CWmvFile& writer) {
    if (videoStreamNumber_ != 0) reader_->SetReadStreamSamples(videoStreamNumber_, true);
    for (;;) {
        WmSample sample;
        const HRESULT result = reader_->GetNextSample(sample);
        if (result == platform::kMediaNoMoreSamples) return S_OK;
        if (Failed(result)) return result;
        // The whole pass ends at the first sample reaching copyLimit_; CopySource sets it one
        // second past the segment's end, CopyTemp to UINT64_MAX.
        if (sample.time + sample.duration >= copyLimit_) return S_OK;
        // CopyTemp sets the offset to the head's first frame, putting the temporary file's samples
        // back at their source times.
        const uint64_t time = sample.time + sampleTimeOffset_;
        const auto duration = static_cast<uint32_t>(sample.duration);
        if (sample.streamNumber == videoStreamNumber_) {
            writer.WriteVideo(time, duration, sample, sample.flags);
        } else if (sample.streamNumber == audioStreamNumber_) {
            writer.WriteAudio(time, duration, sample, sample.flags);
        }
        // The pass stops at the writer's first failure.
        if (!writer.WriteFailure().empty()) return platform::kMediaFail;
        progress_.Show(time / 10'000);
    }
}

HRESULT CReader::HeadPass(TempFile& temp) {
    uint64_t previous = 0;
    for (;;) {
        WmSample sample;
        const HRESULT result = reader_->GetNextSample(sample);
        if (result == platform::kMediaNoMoreSamples) break;
        if (Failed(result)) return result;
        // Only video samples decide the head; audio samples are read and dropped.
        if (sample.streamNumber != videoStreamNumber_ || videoStreamNumber_ == 0) continue;
        const uint64_t time = sample.time;
        if (!head_.videoFound) {
            // The first video sample at or after the start whose predecessor
            // is not after it.
            if (previous > rangeStart_ || time < rangeStart_) {
                previous = time;
                continue;
            }
            head_.videoFound = true;
            head_.firstFrame = time;
        }
        // The key frame ends the head; keyFrameTime_ becomes 0 when the first frame is itself key,
        // so nothing needs re-encoding.
        if (sample.flags & platform::kWmSampleCleanPoint) {
            head_.cleanPoint = time;
            keyFrameTime_ = head_.frames == 0 ? 0 : static_cast<uint32_t>(time / 10'000);
            break;
        }
        ++head_.frames;
        previous = time;
    }
    // With no frames before the key frame, nothing goes to the temporary file.
    if (head_.frames == 0) return S_OK;
    return WriteHead(temp);
}

}  // namespace wmcutter
