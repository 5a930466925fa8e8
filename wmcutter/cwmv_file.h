#pragma once
// CWmvFile: writes the cutter's output (and the temporary file of a
// re-encoded segment head) with the source's profile, placing the kept
// segments one after the other: video by subtracting the time removed
// before the segment, audio by continuing where the written streams end.
//
// Order of use: Reset (when reused), SetProfile, Open, BeginWriting, then
// per segment SetTimeOffset and its samples, and Reset at the end (the
// destructor does the same). Times are 100-ns units. One thread.
//
// The writer is FFmpeg's: it writes its own codec list, so the source's
// codec information is not copied. A sample whose written time would not
// rise above its stream's last, or would lie before 0, is dropped (FALSE)
// and counted; the stream's end mark moves only with a written sample. A
// write to the file that fails (a full disk, the file size limit) fails
// that sample and every later one, and the file's end: WriteFailure says
// what failed, and Reset reports it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/file_descriptor.h"
#include "platform/media/wm_profile.h"
#include "platform/media/wm_sample.h"
#include "platform/media/wm_writer.h"

namespace wmcutter {

class CWmvFile {
public:
    CWmvFile();
    virtual ~CWmvFile();
    CWmvFile(const CWmvFile&) = delete;
    CWmvFile& operator=(const CWmvFile&) = delete;

    // The profile for the next Open (a copy is kept).
    void SetProfile(const platform::WmProfile& profile);
    // Deletes the file at `path`, creates it anew and makes the writer for
    // the stored profile. FALSE without a path or profile, for a profile
    // with a stream that is neither audio nor video (diagnostic on standard
    // output), or when the file cannot be created (WriteFailure says why):
    // also when anything (a link) took the path between the deletion and
    // the creation.
    bool Open(const std::string& path);
    // The same into the file open for writing in `file`, from its current
    // position (the temporary file of a head, which is never made again by
    // name). FALSE without a profile or file.
    bool Open(platform::FileDescriptor file);
    // Unless `keepInputs`, every input takes compressed samples as they
    // come; kept inputs encode decoded video frames. Writes the header.
    // FALSE without an opened writer or when the header fails.
    bool BeginWriting(bool keepInputs);
    // Starts a segment: video is written `ms` earlier than its source time;
    // both bases unset; both end marks become the later of the two.
    void SetTimeOffset(int64_t ms);
    // One compressed sample as the reader delivered it.
    bool WriteVideo(uint64_t time, uint32_t duration, const platform::WmSample& sample, uint32_t flags);
    bool WriteAudio(uint64_t time, uint32_t duration, const platform::WmSample& sample, uint32_t flags);
    // One decoded video frame, for the profile's video input (found by its
    // type), written at its distance from the earliest frame written.
    bool WriteUncompressedVideo(uint64_t time, const platform::WmSample& sample, uint32_t flags);
    // Ends the file and returns to the state after construction; the
    // profile and the time offset stay. No effect on a writer never opened.
    // False when the file was not written whole: a write to it, its end or
    // its closing failed (WriteFailure says which).
    bool Reset();

    // Samples dropped because their written times did not rise or lay
    // before 0, over every file this object wrote.
    uint64_t DroppedSamples() const;
    // What failed first in writing the file open or ended last, with the
    // system's error; empty while every write succeeded.
    const std::string& WriteFailure() const { return failure_; }

private:
    static constexpr uint64_t kUnset = UINT64_MAX;

    // The writer for the stored profile, or null (after a diagnostic for a
    // stream that is neither audio nor video).
    std::unique_ptr<platform::WmWriter> MakeWriter();
    bool Attach(std::unique_ptr<platform::WmWriter> writer, platform::FileDescriptor file);

    // Keeps the writer's failure, when it has one, as this file's; false then.
    bool Succeeded(bool written);
    // Writes one compressed sample at `written`; the end mark follows it.
    bool WriteStream(uint16_t streamNumber, int64_t written, uint32_t duration, const platform::WmSample& sample,
                     uint32_t flags, uint64_t& endMark);

    uint16_t audioStreamNumber_ = 0;
    uint16_t videoStreamNumber_ = 0;
    std::unique_ptr<platform::WmWriter> writer_;
    std::optional<platform::WmProfile> profile_;
    int videoInput_ = -1;
    uint64_t videoBase_ = kUnset;
    uint64_t audioBase_ = kUnset;
    uint64_t videoEndMark_ = 0;
    uint64_t audioEndMark_ = 0;
    int64_t timeOffset_ = 0;
    uint64_t droppedOwn_ = 0;  // samples before time 0, and drops of ended writers
    std::string failure_;
};

}  // namespace wmcutter
