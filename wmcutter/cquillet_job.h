#pragma once
// CQuilletJob: the cutter's one job, on an object without a window. It opens
// the source, turns the cut list (the spans to remove) into the kept
// segments, writes those one after the other into the output, closing every
// gap in the time line, and closes the source.
//
// Each kept segment is copied compressed from its first key frame at or
// after the segment's start. The frames before that key frame are decoded
// and encoded again into a temporary file beside the output (TempFile),
// which is copied in ahead of the rest, so every join starts on a key frame
// and the sound runs on. Where FFmpeg cannot encode the source's video in a
// form its file can hold, the temporary file carries the head's sound alone
// and the picture waits for the key frame.
//
// Every failure or degraded result (a source that does not open, an output
// that is refused or cannot be made, a missing cut list, entries read
// oddly, heads not re-encoded, samples dropped) is one line on the
// diagnostics stream; nothing else is reported. One thread.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "wmcutter/creader.h"
#include "wmcutter/cwmv_file.h"
#include "wmcutter/kept_segment.h"

namespace wmcutter {

class TempFile;

class CQuilletJob {
public:
    // The three paths as given (relative ones against the working folder);
    // `diagnostics` must outlive the job.
    CQuilletJob(std::string source, std::string output, std::string cutList, std::ostream& diagnostics);

    // The job: open the source; only when that succeeds read the cut list,
    // write the output and close the source. The timer id plays no part.
    void OnTimer(uint32_t timerId);
    // The job's part after the source is open (OpenSource).
    void CutOpenSource();

    // Fills the kept segments from section "cutlist" of the cut list, for a
    // source of `durationMs`: every entry A=B (seconds; "B" alone is 0=B)
    // removes A to B. Entries are taken in file order, neither sorted nor
    // merged; reading stops at an entry that starts after the source's end.
    // The segments are the spans between the removed ones and after the
    // last; one whose start is not before its end is kept in the table and
    // skipped by CutSegments. A missing file or section keeps everything.
    void LoadCutList(uint32_t durationMs);
    const std::vector<KeptSegment>& Segments() const { return segments_; }

    // Writes the kept segments of the open source into `outputPath`. It is
    // refused, before anything is deleted, when it is the source itself (the
    // same file through any link); the job ends when it cannot be made.
    void CutSegments(const std::string& outputPath);
    // Whether the last CutSegments wrote its output to the end.
    bool LastCutWritten() const { return lastCutWritten_; }

    // Opens `path` as the source, closing one open before: S_OK, or why not
    // (also noted). For the dialog, which also closes the source, chooses
    // the spans itself and reads the kept segments.
    HRESULT OpenSource(const std::string& path);
    void CloseSource() { reader_.Close(); }
    void SetSegments(std::vector<KeptSegment> segments) { segments_ = std::move(segments); }
    const std::string& Source() const { return source_; }
    const std::string& CutList() const { return cutList_; }
    CReader& Reader() { return reader_; }

private:
    std::ostream& Note();
    // One kept segment, its video `removedMs` earlier than in the source.
    // What failed in writing the temporary file (empty when nothing did);
    // the output's failures are the writer's.
    std::string CutSegment(const KeptSegment& segment, int64_t removedMs, TempFile& temp);
    void CopySource(uint32_t startMs, uint32_t endMs, int64_t removedMs, bool video);
    void CopyTemp(TempFile& temp, uint64_t firstFrame, int64_t removedMs);
    void NoteHead(const KeptSegment& segment, const HeadPassResult& head);

    std::string source_;
    std::string output_;
    std::string cutList_;
    std::ostream& diagnostics_;
    CReader reader_;
    CWmvFile file_;
    std::vector<KeptSegment> segments_;
    bool lastCutWritten_ = false;
};

}  // namespace wmcutter
