// The head of a kept segment that does not start on a key frame: its video
// frames up to the clean point, decoded and encoded again into the
// temporary file with a replacement video configuration, and the audio of
// the same stretch. Members of CReader (creader.h).

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/media/media_encoders.h"
#include "platform/media/wm_profile_manager.h"
#include "wmcutter/creader.h"
#include "wmcutter/cro_stream.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/prepared_head.h"
#include "wmcutter/sample_read_ahead.h"
#include "wmcutter/temp_file.h"

namespace wmcutter {

using platform::WmStreamConfig;
using platform::com::Failed;
using platform::com::S_OK;

namespace {

constexpr uint32_t kReplacementQuality = 100;
constexpr int64_t kMaxKeyFrameSpacing = 200'000'000;  // 20 s

const WmStreamConfig* FindStream(const platform::WmProfile& profile, uint16_t number) {
    for (const WmStreamConfig& stream : profile.streams) {
        if (stream.streamNumber == number) return &stream;
    }
    return nullptr;
}

}  // namespace

HRESULT SetStreamConfigProps(WmStreamConfig& config, uint16_t streamNumber, const std::string& streamName,
                             const std::string& connectionName, uint32_t bitRate, const platform::WmMediaType& type) {
    if (streamNumber < 1 || streamNumber > 63) return platform::com::E_INVALIDARG;
    config.streamNumber = streamNumber;
    config.streamName = streamName;
    config.connectionName = connectionName;
    config.bitrate = bitRate;
    return config.SetMediaType(type);
}

std::optional<WmStreamConfig> CReader::CreateVideoConfig(uint16_t streamNumber, uint32_t fourCC, uint32_t bitRate,
                                                         int32_t width, int32_t height, int32_t frameRate,
                                                         uint32_t quality, HRESULT& result) const {
    result = platform::kMediaVideoCodecNotInstalled;
    const platform::WmProfileManager manager;
    const platform::WmMediaType* format = nullptr;
    for (const platform::WmCodec& codec : manager.CodecInfo().videoCodecs) {
        for (const platform::WmMediaType& offered : codec.formats) {
            if (!format && offered.Video() && offered.Video()->bmiHeader.compression == fourCC) format = &offered;
        }
    }
    if (!format) return std::nullopt;

    platform::WmMediaType type = *format;
    platform::VideoInfoHeader& video = *type.Video();
    video.source.right = video.target.right = video.bmiHeader.width = width;
    video.source.bottom = video.target.bottom = video.bmiHeader.height = height;
    video.bitRate = bitRate;
    video.bmiHeader.sizeImage =
        static_cast<uint32_t>(uint64_t(uint32_t(width)) * uint64_t(uint32_t(std::abs(height))) * 3);
    video.avgTimePerFrame = 10'000'000 / std::max(1, frameRate);
    // The file keeps the source's codec private bytes for every picture of
    // the stream, the re-encoded ones too: the encoder is asked to match them.
    if (const WmStreamConfig* source = FindStream(profile_, streamNumber); source && source->mediaType.Video()) {
        video.extra = source->mediaType.Video()->extra;
    }

    WmStreamConfig config = profile_.CreateNewStream(platform::WmMajorType::Video);
    config.quality = quality;
    config.maxKeyFrameSpacing = kMaxKeyFrameSpacing;
    const HRESULT set = SetStreamConfigProps(config, streamNumber, "Video1", "", bitRate, type);
    if (Failed(set)) {
        result = set;
        return std::nullopt;
    }
    // The buffer window (5 s) has no counterpart in FFmpeg's muxer.
    std::string why;
    if (!platform::EncoderMatchesPrivateBytes(config, why)) return std::nullopt;
    result = S_OK;
    return config;
}

HRESULT CReader::WriteHead(TempFile& temp) {
    const WmStreamConfig* found = FindStream(profile_, videoStreamNumber_);
    if (!found) return platform::kMediaUnexpected;
    const WmStreamConfig sourceVideo = *found;
    HRESULT result = S_OK;
    if (!replacementVideo_) {
        replacementVideo_ = CreateVideoConfig(sourceVideo.streamNumber, videoFourCC_, videoBitRate_,
                                              videoPicture_.width, std::abs(videoPicture_.height), frameRate_,
                                              kReplacementQuality, result);
    }
    const bool reencode = replacementVideo_.has_value();
    head_.video = reencode ? S_OK : result;

    // The replacement takes the source configuration's place, by number and
    // in place, so the profile keeps its streams' order; the temporary
    // writer takes its own copy, and the source's profile is restored at
    // once.
    CWmvFile tempWriter;
    if (reencode) {
        profile_.ReconfigStream(*replacementVideo_);
        tempWriter.SetProfile(profile_);
        result = profile_.ReconfigStream(sourceVideo);
    } else {
        tempWriter.SetProfile(profile_);
    }
    tempWriter.SetTimeOffset(0);
    platform::FileDescriptor file = temp.Rewrite();
    if (!file.Valid()) {
        head_.writeFailure = std::string("making it failed: ") + std::strerror(errno);
        return platform::kMediaFail;
    }
    // Kept inputs encode decoded frames. Without a replacement every input
    // passes samples through, and the video input gets none.
    head_.tempWritten = tempWriter.Open(std::move(file)) && tempWriter.BeginWriting(reencode);
    if (!head_.tempWritten) {
        head_.writeFailure = tempWriter.WriteFailure();
        return head_.writeFailure.empty() ? result : platform::kMediaFail;
    }
    const HRESULT copied = CopyHeadSamples(tempWriter, reencode);
    if (Failed(copied)) {
        head_.video = copied;
        result = copied;
    }
    if (!tempWriter.Reset()) {
        head_.tempWritten = false;
        head_.writeFailure = tempWriter.WriteFailure();
        return platform::kMediaFail;
    }
    return result;
}

void CReader::PrepareHead(uint64_t startMs, uint64_t endMs) {
    if (!reader_ || !source_ || videoStreamNumber_ == 0 || (endMs != 0 && startMs >= endMs)) return;
    auto stream = std::make_unique<CROStream>();
    if (Failed(stream->OpenAgain(*source_))) return;
    auto reader = std::make_unique<platform::WmSyncReader>();
    if (Failed(reader->OpenStreamScanned(std::move(stream), *reader_))) return;
    // Set up as the head pass sets up the source's reader (StartPass,
    // CopyHeadSamples): every stream selected, audio compressed, video
    // decoded, the segment's range.
    if (audioStreamNumber_ != 0 && Failed(reader->SetReadStreamSamples(audioStreamNumber_, true))) return;
    if (Failed(reader->SetReadStreamSamples(videoStreamNumber_, false))) return;
    const uint64_t length = endMs == 0 ? 0 : (endMs - startMs) * 10'000;
    if (Failed(reader->SetRange(startMs * 10'000, length))) return;
    preparedHeads_.push_back(std::make_unique<PreparedHead>(std::move(reader), startMs, endMs, videoStreamNumber_));
    // The head being cut and the next one: each older one holds a decoder.
    while (preparedHeads_.size() > 2) preparedHeads_.pop_front();
}

std::unique_ptr<PreparedHead> CReader::TakePreparedHead() {
    if (!audioOn_ || !videoOn_ || !compressedAudio_) return nullptr;
    for (auto it = preparedHeads_.begin(); it != preparedHeads_.end(); ++it) {
        if (!(*it)->IsFor(segmentStart_, segmentEnd_)) continue;
        std::unique_ptr<PreparedHead> head = std::move(*it);
        preparedHeads_.erase(preparedHeads_.begin(), it + 1);
        return head;
    }
    return nullptr;
}

HRESULT CReader::CopyHeadSamples(CWmvFile& temp, bool decodedVideo) {
    // A prepared head has its group of pictures decoded already, on a
    // reader of its own. Otherwise the source's reader decodes it on a
    // thread of its own while this one encodes: FFmpeg's WMV codecs take
    // one thread each.
    std::unique_ptr<PreparedHead> prepared = decodedVideo ? TakePreparedHead() : nullptr;
    std::optional<SampleReadAhead> own;
    if (!prepared) {
        if (decodedVideo) {
            const HRESULT result = reader_->SetReadStreamSamples(videoStreamNumber_, false);
            if (Failed(result)) return result;
            reader_->SetRange(rangeStart_, rangeLength_);
        } else {
            // The head's video stays out; its sound, from the start to the
            // clean point, keeps the time line running until the key frame
            // shows.
            reader_->SetStreamsSelected(videoStreamNumber_, false);
            reader_->SetRange(rangeStart_, head_.cleanPoint - rangeStart_);
        }
        own.emplace(*reader_, videoStreamNumber_, head_.cleanPoint);
    }
    SampleReadAhead& samples = prepared ? prepared->Samples() : *own;
    for (;;) {
        platform::WmSample sample;
        const HRESULT result = samples.Next(sample);
        if (result == platform::kMediaNoMoreSamples) return S_OK;
        if (Failed(result)) return result;
        if (sample.streamNumber == videoStreamNumber_) {
            if (sample.time >= head_.cleanPoint) {
                keyFrameTime_ = static_cast<uint32_t>(sample.time / 10'000);
                return S_OK;
            }
            temp.WriteUncompressedVideo(sample.time, sample, 0);
        } else if (sample.streamNumber == audioStreamNumber_) {
            temp.WriteAudio(sample.time, static_cast<uint32_t>(sample.duration), sample, sample.flags);
        }
        if (!temp.WriteFailure().empty()) return platform::kMediaFail;
    }
}

}  // namespace wmcutter
