#include "wmcutter/creader.h"

#include <algorithm>

#include "platform/base/text.h"
#include "wmcutter/cro_stream.h"
#include "wmcutter/cwmv_file.h"

namespace wmcutter {

using platform::WmMajorType;
using platform::WmSample;
using platform::com::E_INVALIDARG;
using platform::com::Failed;
using platform::com::S_OK;

int32_t FrameRateFor(int64_t avgTimePerFrame) {
    if (avgTimePerFrame <= 0) return 15;
    // A frame time above one second would give 0, and the head re-encode
    // divides by the rate.
    return static_cast<int32_t>(std::max<int64_t>(1, 10'000'000 / avgTimePerFrame));
}

CReader::CReader() = default;

CReader::~CReader() = default;

HRESULT CReader::Open(const std::string& path) {
    if (path.empty() || platform::StartsWithIgnoreAsciiCase(path, "http")) return E_INVALIDARG;
    if (!reader_) reader_ = std::make_unique<platform::WmSyncReader>();
    auto stream = std::make_unique<CROStream>();
    HRESULT result = stream->Open(path);
    if (Failed(result)) return result;
    result = reader_->OpenStream(std::move(stream));
    if (Failed(result)) return result;
    profile_ = reader_->Profile();
    result = GetStreamNumbers(profile_);
    if (Failed(result)) return result;
    duration_ = reader_->Duration();
    return S_OK;
}

HRESULT CReader::Close() {
    reader_.reset();  // closes the file it reads
    profile_ = platform::WmProfile();
    return S_OK;
}

HRESULT CReader::GetStreamNumbers(const platform::WmProfile& profile) {
    audioStreamNumber_ = videoStreamNumber_ = 0;
    for (size_t i = 0; i < profile.streams.size(); ++i) {
        const platform::WmStreamConfig& stream = profile.streams[i];
        if (stream.streamType == WmMajorType::Audio) {
            audioStreamNumber_ = stream.streamNumber;
        } else if (stream.streamType == WmMajorType::Video) {
            videoStreamNumber_ = stream.streamNumber;
            platform::WmMediaType output;
            const HRESULT result = reader_->GetOutputFormat(static_cast<uint32_t>(i), output);
            if (Failed(result)) return result;
            videoPicture_ = output.Video()->bmiHeader;
            const platform::VideoInfoHeader* video = stream.mediaType.Video();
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
    if (endMs != 0 && startMs >= endMs) return E_INVALIDARG;
    segmentStart_ = startMs;
    segmentEnd_ = endMs;
    compressedAudio_ = compressedAudio;
    audioOn_ = audioOn;
    videoOn_ = videoOn;
    return S_OK;
}

HRESULT CReader::ReadSamples(CWmvFile& writer, const std::optional<std::string>& tempPath) {
    if (!reader_) return platform::kMediaUnexpected;
    const HRESULT result = StartPass();
    if (Failed(result)) return result;
    return tempPath ? HeadPass() : CopyPass(writer);
}

HRESULT CReader::StartPass() {
    HRESULT result = S_OK;
    if (audioStreamNumber_ != 0) {
        result = reader_->SetStreamsSelected(audioStreamNumber_, audioOn_);
        if (!Failed(result)) result = reader_->SetReadStreamSamples(audioStreamNumber_, compressedAudio_);
        if (Failed(result)) return result;
    }
    if (videoStreamNumber_ != 0) {
        result = reader_->SetStreamsSelected(videoStreamNumber_, videoOn_);
        if (!Failed(result)) result = reader_->SetReadStreamSamples(videoStreamNumber_, true);
        if (Failed(result)) return result;
    }
    const uint64_t length = segmentEnd_ == 0 ? 0 : (segmentEnd_ - segmentStart_) * 10'000;
    result = reader_->SetRange(segmentStart_ * 10'000, length);
    if (Failed(result)) return result;
    rangeStart_ = segmentStart_ * 10'000;
    cleanPoint_ = segmentEnd_ * 10'000;
    keyFrameTime_ = static_cast<uint32_t>(segmentEnd_);
    headFrames_ = 0;
    return S_OK;
}

HRESULT CReader::CopyPass(CWmvFile& writer) {
    if (videoStreamNumber_ != 0) reader_->SetReadStreamSamples(videoStreamNumber_, true);
    for (;;) {
        WmSample sample;
        const HRESULT result = reader_->GetNextSample(sample);
        if (result == platform::kMediaNoMoreSamples) return S_OK;
        if (Failed(result)) return result;
        if (sample.time + sample.duration >= copyLimit_) return S_OK;
        const uint64_t time = sample.time + sampleTimeOffset_;
        const auto duration = static_cast<uint32_t>(sample.duration);
        if (sample.streamNumber == videoStreamNumber_) {
            writer.WriteVideo(time, duration, sample, sample.flags);
        } else if (sample.streamNumber == audioStreamNumber_) {
            writer.WriteAudio(time, duration, sample, sample.flags);
        }
    }
}

HRESULT CReader::HeadPass() {
    bool found = false;
    uint64_t previous = 0;
    for (;;) {
        WmSample sample;
        const HRESULT result = reader_->GetNextSample(sample);
        if (result == platform::kMediaNoMoreSamples) break;
        if (Failed(result)) return result;
        if (sample.streamNumber != videoStreamNumber_ || videoStreamNumber_ == 0) continue;
        const uint64_t time = sample.time;
        if (!found) {
            // The first video sample at or after the start whose predecessor
            // is not after it.
            if (previous > rangeStart_ || time < rangeStart_) {
                previous = time;
                continue;
            }
            found = true;
        }
        if (sample.flags & platform::kWmSampleCleanPoint) {
            cleanPoint_ = time;
            keyFrameTime_ = headFrames_ == 0 ? 0 : static_cast<uint32_t>(time / 10'000);
            break;
        }
        ++headFrames_;
        previous = time;
    }
    return S_OK;
}

}  // namespace wmcutter
