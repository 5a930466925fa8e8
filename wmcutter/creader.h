#pragma once
// CReader: the cutter's reader of a Windows Media source. It opens a local
// file, learns the audio and video stream numbers, the decoded picture's
// size, the video FourCC, frame rate and bit rate and the duration, and
// reads the samples of one kept segment in one of two passes:
//   - the copy pass hands the compressed samples to the output writer, at
//     their time plus the sample-time offset, until a sample's end reaches
//     the copy limit;
//   - the head pass finds the first clean point (key frame) at or after the
//     segment's start and counts the video frames before it (n). When n > 0
//     it writes the head into the temporary file: those frames decoded and
//     encoded again with a replacement video configuration (the source's
//     codec, size, bit rate and frame rate; head_reencode.cpp), and the
//     audio of the same stretch. Where FFmpeg cannot encode pictures that
//     decode under the source's codec private bytes, the file holds the
//     head's audio alone.
//
// Order of use: Open, then any number of SetParams and ReadSamples, then
// Close (every owner calls it before dropping a reader that opened a file).
// Results are the platform's result codes. One thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/com/hresult.h"
#include "platform/media/wm_profile.h"
#include "platform/media/wm_sync_reader.h"
#include "wmcutter/progress_target.h"

namespace wmcutter {

using platform::com::HRESULT;

class CROStream;
class CWmvFile;
class PreparedHead;
class SampleReadAhead;
class TempFile;

// What the last head pass found and wrote. Times are 100-ns units.
struct HeadPassResult {
    bool videoFound = false;  // a video sample lay at or after the start
    uint32_t frames = 0;      // n: video frames before the clean point
    uint64_t firstFrame = 0;  // the first of them, or the clean point
    uint64_t cleanPoint = 0;  // E: the clean point, or the segment's end
    bool tempWritten = false;  // the temporary file holds this head
    // What failed in making or writing the temporary file, with the
    // system's error; empty when nothing did.
    std::string writeFailure;
    // S_OK: its frames were re-encoded; kMediaVideoCodecNotInstalled: it
    // holds the head's audio alone; another failure: what ended the pass.
    HRESULT video = 0;
};

// Sets the parts of a stream configuration in this order, stopping at the
// first failure, which it returns: number, name, connection name, bit rate,
// media type (refused when not of the stream's type).
HRESULT SetStreamConfigProps(platform::WmStreamConfig& config, uint16_t streamNumber, const std::string& streamName,
                             const std::string& connectionName, uint32_t bitRate, const platform::WmMediaType& type);

// Frames per second for a video's average frame time (100 ns): 15 when the
// file gives none, else 10,000,000 / the frame time, at least 1.
int32_t FrameRateFor(int64_t avgTimePerFrame);

class CReader {
public:
    CReader();
    virtual ~CReader();
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // Opens the local file at `path`: E_INVALIDARG for "" and names that
    // begin with "http" in any case; the file's error (CROStream::Open);
    // the reader's error for a file that is no Windows Media file. When the
    // video stream's decoded format cannot be had, a diagnostic goes to
    // standard output and a message box ("init error19", "init error20")
    // is shown before the error is returned.
    HRESULT Open(const std::string& path);
    // Opens the Windows Media file open in `file` (a head's temporary file),
    // read from its current position.
    HRESULT Open(platform::FileDescriptor file);
    // Ends reading and releases the file. S_OK.
    HRESULT Close();
    // Stores the next segment (milliseconds; end 0: to the end of the file)
    // and the three flags. E_INVALIDARG, changing nothing, when end is not 0
    // and start is not before it. Audio is read compressed only: a pass
    // asked for decoded audio fails with E_INVALIDARG.
    HRESULT SetParams(uint64_t startMs, uint64_t endMs, bool compressedAudio, bool audioOn, bool videoOn);
    // The file's duration in milliseconds; 0 when it gives none.
    uint64_t GetDurationMs() const { return duration_ / 10'000; }
    // The header attribute `name` of the whole file (stream 0: the Content
    // Description's "Title", "Author", "Copyright", "Description" and
    // "Rating", and the Extended Content Description's attributes by their
    // names) into `value`, a copy the caller owns; none, with S_OK, when the
    // file has no such attribute. E_UNEXPECTED while no file is open,
    // E_INVALIDARG without `value`, E_OUTOFMEMORY when the copy cannot be
    // had.
    HRESULT GetAttributeByName(const std::string& name, std::optional<platform::WmAttribute>* value) const;
    // The copy pass into `writer` without `temp`, the head pass with it
    // (the writer then is not used). The end of the range is S_OK; a reader
    // failure ends the pass with that failure, and so does a failed write to
    // the writer's or the temporary file (kMediaFail; the writer's
    // WriteFailure, or LastHead's writeFailure, says what failed).
    HRESULT ReadSamples(CWmvFile& writer, TempFile* temp);

    // Starts decoding the head of the segment that a later SetParams(startMs,
    // endMs, true, true, true) names, on a second reader of the source and a
    // thread of its own, so that its group of pictures is decoded while the
    // segments before it are cut; that segment's head pass then takes its
    // pictures from there. The two heads prepared last are kept (a head pass
    // drops those before its own). Nothing for a reader opened on a file
    // descriptor, a source without video or a segment SetParams refuses.
    void PrepareHead(uint64_t startMs, uint64_t endMs);

    // Set by the segment driver before a pass (100-ns units).
    void SetSampleTimeOffset(uint64_t offset) { sampleTimeOffset_ = offset; }
    void SetCopyLimit(uint64_t limit) { copyLimit_ = limit; }
    // The trackbar (None: none) that each copy pass moves to every written
    // sample's time plus the offset, in milliseconds, letting up to ten of
    // the thread's pending window messages run after each.
    void SetProgressTarget(platform::ui::Window trackbar) { progress_.Set(trackbar); }

    // The head pass's result (milliseconds): 0 when the first video sample
    // at or after the start is a clean point; the clean point's time when
    // frames came before it; the segment's end when no clean point (or no
    // video sample) follows the start.
    uint32_t KeyFrameTimeMs() const { return keyFrameTime_; }
    // Video frames between the segment start and that clean point.
    uint32_t HeadFrameCount() const { return head_.frames; }
    const HeadPassResult& LastHead() const { return head_; }

    // The replacement video configuration: the first installed codec format
    // of `fourCC`, sized and timed for the source (at least one frame a
    // second), carrying the source's codec private bytes for the encoder to
    // match. Nothing, with kMediaVideoCodecNotInstalled in `result`, when no
    // installed codec has the FourCC or its encoder cannot write pictures
    // that decode under those bytes.
    std::optional<platform::WmStreamConfig> CreateVideoConfig(uint16_t streamNumber, uint32_t fourCC, uint32_t bitRate,
                                                               int32_t width, int32_t height, int32_t frameRate,
                                                               uint32_t quality, HRESULT& result) const;
    // The configuration the head passes re-encode with, once one was built.
    const std::optional<platform::WmStreamConfig>& ReplacementVideoConfig() const { return replacementVideo_; }

    platform::WmProfile& Profile() { return profile_; }
    uint16_t AudioStreamNumber() const { return audioStreamNumber_; }
    uint16_t VideoStreamNumber() const { return videoStreamNumber_; }
    uint32_t VideoFourCC() const { return videoFourCC_; }
    uint32_t VideoBitRate() const { return videoBitRate_; }
    const platform::BitmapInfoHeader& VideoPicture() const { return videoPicture_; }
    int32_t FrameRate() const { return frameRate_; }
    uint32_t VideoStreamIndex() const { return videoStreamIndex_; }

private:
    HRESULT GetStreamNumbers(const platform::WmProfile& profile);
    // Selections and the range of the segment; sets S, E and the key-frame
    // time to the segment's end.
    HRESULT StartPass();
    HRESULT CopyPass(CWmvFile& writer);
    HRESULT OpenStream(std::unique_ptr<CROStream> stream);
    HRESULT HeadPass(TempFile& temp);
    // Writes the head found into the temporary file (head_reencode.cpp).
    HRESULT WriteHead(TempFile& temp);
    HRESULT CopyHeadSamples(CWmvFile& temp, bool decodedVideo);
    // The prepared head of the current segment, taken out of the list with
    // those before it dropped; null when none was prepared for it.
    std::unique_ptr<PreparedHead> TakePreparedHead();

    std::unique_ptr<platform::WmSyncReader> reader_;  // owns the file's stream
    const CROStream* source_ = nullptr;  // that stream, when a path was opened
    std::deque<std::unique_ptr<PreparedHead>> preparedHeads_;  // oldest first
    uint16_t audioStreamNumber_ = 0;
    uint16_t videoStreamNumber_ = 0;
    uint64_t segmentStart_ = 0;  // ms
    uint64_t segmentEnd_ = 0;    // ms; 0: the end of the file
    bool compressedAudio_ = false;
    bool audioOn_ = true;
    bool videoOn_ = true;
    uint64_t duration_ = 0;  // 100 ns
    uint32_t videoBitRate_ = 500;
    platform::WmProfile profile_;
    uint32_t keyFrameTime_ = 0;
    HeadPassResult head_;
    std::optional<platform::WmStreamConfig> replacementVideo_;
    uint64_t sampleTimeOffset_ = 0;
    uint64_t copyLimit_ = UINT64_MAX;
    ProgressTarget progress_;
    platform::BitmapInfoHeader videoPicture_;
    uint32_t videoFourCC_ = 0;
    uint32_t videoStreamIndex_ = 0;
    int32_t frameRate_ = 0;
    uint64_t rangeStart_ = 0;  // S of the last pass, 100 ns
    uint64_t rangeLength_ = 0;  // its length, 100 ns; 0: to the end of the file
};

}  // namespace wmcutter
