// The cut of RecordingFile: a new recording without some time spans.
//
// Steps: every record but the first is marked against the spans (MarkCut),
// the kept records get their new times (Retime), then a walk of the records
// plans the output (PlanCut). A kept record is copied with its payload as it
// stands; a kept record that follows removed ones, or shares its time with
// the record before it, starts a seam: it and the kept records after it with
// the same time are replaced by one full frame, composed from the last full
// frame up to the last of them (removed records included, since they painted
// the picture those records showed). The seams' frames are composed on
// worker threads (SeamFrames) while this thread copies and writes in order.
#include "common/recording_file.h"

#include <cstring>
#include <exception>
#include <span>
#include <string>

#include "common/file_replacement.h"
#include "common/frame_canvas.h"
#include "common/payload_buffer.h"
#include "common/seam_frames.h"

namespace common {
namespace {

using index_record::kSizeKeyFrameMarker;
using index_record::kTypeDeleted;
using index_record::kTypeRectangle;

bool IsMarker(const tagINDEX& record) { return record.size == kSizeKeyFrameMarker; }

// Closes the source however the cut ends.
class CloseAtEnd {
public:
    explicit CloseAtEnd(RecordingFile& file) : file_(file) {}
    ~CloseAtEnd() { file_.Close(); }
    CloseAtEnd(const CloseAtEnd&) = delete;
    CloseAtEnd& operator=(const CloseAtEnd&) = delete;

private:
    RecordingFile& file_;
};

// One record of the output: a copy of the kept record at `from`, or (seam)
// a full frame at `time` composed from the records from `from` up to `end`.
struct CutStep {
    bool seam = false;
    RecordingFile::Position from = 0;
    RecordingFile::Position end = 0;
    uint32_t time = 0;
};

// The output's records, from the marked and retimed index. `recorded`: every
// record's time as recorded.
std::vector<CutStep> PlanCut(RecordingFile& source, const std::vector<uint32_t>& recorded) {
    const std::vector<tagINDEX>& records = source.records();
    std::vector<CutStep> steps;
    uint32_t previousTime = 0;  // so that a first record at 0 starts a seam
    bool afterRemoved = false;
    for (RecordingFile::Position p = 0; p < records.size();) {
        const tagINDEX& listed = records[p];
        if (IsMarker(listed)) {
            ++p;
            continue;
        }
        if (listed.type == kTypeDeleted) {
            previousTime = listed.time;
            afterRemoved = true;
            ++p;
            continue;
        }
        if (listed.time != previousTime && !afterRemoved) {
            steps.push_back({false, p, p + 1, listed.time});
            previousTime = listed.time;
            ++p;
            continue;
        }

        // A seam: the kept records from here that share this time.
        const uint32_t seamTime = listed.time;
        RecordingFile::Position end = p;
        RecordingFile::Position last = p;
        for (; end < records.size() && records[end].type != kTypeDeleted && records[end].time == seamTime; ++end) {
            if (!IsMarker(records[end])) last = end;
        }
        // From the last full frame at or before the last of them; records
        // stamped past the recording's end (a damaged index) are left out.
        source.SetPlayCursor(last);
        const RecordingFile::Position key =
            source.FindKeyFrame(recorded[last] == UINT32_MAX ? UINT32_MAX : recorded[last] + 1);
        RecordingFile::Position stop = key;
        while (stop <= last && recorded[stop] <= source.duration()) ++stop;
        steps.push_back({true, key, stop, seamTime});
        previousTime = seamTime;
        afterRemoved = false;
        p = end;
    }
    return steps;
}

std::string RectText(const Rect& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           "," + std::to_string(rect.bottom) + ")";
}

}  // namespace

bool RecordingFile::Cut(const std::string& output, std::vector<CutSpan> spans, CutReport& report) {
    report = CutReport{};
    if (urlMode_) {
        report.reason = "a recording opened by URL cannot be cut";
        return false;
    }
    if (!opened_ || openMode_ == Create || records_.empty()) {
        report.reason = "the recording is not open to read";
        return false;
    }
    CloseAtEnd closeSource(*this);
    report.recordsIn = records_.size();
    if (!NormaliseCutSpans(spans, report.reason)) return false;
    const Rect area = records_.front().rect;
    int width = 0;
    int height = 0;
    if (!area.SidesWithin(FrameCanvas::kMaxSide, width, height)) {
        report.reason = "the recorded area " + RectText(area) + " is no picture the cut can compose (sides of 1 to " +
                        std::to_string(FrameCanvas::kMaxSide) + " pixels)";
        return false;
    }
    if (!FrameCanvas::Takes(area)) {
        report.reason = "the recorded area " + RectText(area) + " is larger than the cut can compose: " +
                        std::to_string(width) + " × " + std::to_string(height) + " pixels, more than the " +
                        std::to_string(FrameCanvas::kMaxImageBytes >> 20) +
                        " MiB a picture may take (an 8K screen, 7680 × 4320, fits)";
        return false;
    }

    FileReplacement replacement;
    if (!replacement.Begin(output, path_, report.reason)) return false;
    const bool older = headerWord_ == kOlderLayoutWord;
    RecordingFile writer(replacement.TakeTemporaryFile(), replacement.TemporaryPath(),
                         older ? Layout::Older : Layout::Current);
    if (!writer.Open()) {
        report.reason = "cannot create " + replacement.TemporaryPath() + ": " + std::strerror(writer.file_.lastError());
        return false;
    }

    // Which span a record lies in is decided by the time it was recorded
    // at: marking may move a record's successor to the end of a span, and a
    // record moved there must not escape a later span it lies in.
    std::vector<uint32_t> recorded(records_.size());
    for (Position p = 0; p < records_.size(); ++p) recorded[p] = records_[p].time;
    for (Position p = 1; p < records_.size(); ++p) MarkCut(p, spans, recorded[p]);
    Retime();

    try {
        if (!WriteCut(writer, recorded, report)) return false;
    } catch (const std::exception& error) {  // a payload buffer beyond the memory
        report.reason = error.what();
        return false;
    }
    if (!writer.Close()) {
        report.reason = "cannot finish " + replacement.TemporaryPath() + ": " + std::strerror(writer.file_.lastError());
        return false;
    }
    return replacement.Commit(report.reason);
}

bool RecordingFile::WriteCut(RecordingFile& output, const std::vector<uint32_t>& recorded, CutReport& report) {
    const bool older = output.layout_ == Layout::Older;
    const std::vector<CutStep> steps = PlanCut(*this, recorded);
    std::vector<SeamFrames::Job> jobs;
    for (const CutStep& step : steps) {
        if (step.seam) jobs.push_back({step.from, step.end});
    }
    // Started now, so that the joins are composed while the records before
    // them are copied.
    SeamFrames seams(*this, records_.front().rect, file_.Length(), jobs);
    // The copied records are read in file order: a megabyte at a time.
    PayloadBuffer payloads(file_.Length(), size_t{1} << 20);

    // Why appending the record `record` failed, in words.
    auto refusal = [&](const tagINDEX& record) {
        if (output.indexCursor_ + index_record::kSize > output.dataStart_) {
            return "the output's index is full (" + std::to_string(report.recordsOut) + " records)";
        }
        if (uint64_t{output.dataCursor_} + record.size > kMaxFileOffset) return std::string("the output would grow past 2 GiB");
        return "cannot write to " + output.path_ + ": " + std::strerror(output.file_.lastError());
    };
    // Appends `batch`, records whose payloads are in memory, as the output's
    // next records.
    auto append = [&](std::span<tagINDEX> batch) {
        for (tagINDEX& record : batch) record.type = kTypeRectangle;
        // An older-layout file is told apart by its first word reading 1
        // (type 1, flags 0); readers recompute the flags anyway.
        if (older && report.recordsOut == 0 && !batch.empty()) batch.front().flags = index_record::kFlagsUnclassified;
        if (output.AppendRun(batch)) {
            report.recordsOut += batch.size();
            return true;
        }
        // One by one, to tell which record failed and why.
        for (tagINDEX& record : batch) {
            if (!output.Append(record)) {
                report.reason = refusal(record);
                return false;
            }
            ++report.recordsOut;
        }
        return true;
    };

    // Copied records are written in runs, as long as their payloads stay in
    // the payload buffer: two writes per run instead of two per record.
    std::vector<tagINDEX> run;
    std::vector<uint8_t> jpeg;
    for (const CutStep& step : steps) {
        if (!step.seam) {
            tagINDEX copy = records_[step.from];
            if (!run.empty() && !payloads.Holds(copy)) {
                if (!append(run)) return false;
                run.clear();
            }
            if (!payloads.Read(*this, copy)) {
                report.reason = UnreadablePayload(*this, step.from);
                return false;
            }
            run.push_back(copy);
            continue;
        }
        if (!append(run)) return false;
        run.clear();
        if (!seams.Take(report.seams, jpeg, report.reason)) return false;
        tagINDEX frame;
        frame.type = kTypeRectangle;
        frame.flags = index_record::kFlagsFullFrame;
        frame.time = step.time;
        frame.size = static_cast<uint32_t>(jpeg.size());
        frame.rect = records_.front().rect;
        frame.data = jpeg.data();
        if (!append({&frame, 1})) return false;
        ++report.seams;
    }
    if (!append(run)) return false;
    if (report.recordsOut == 0) {
        report.reason = "nothing is left to write";
        return false;
    }
    return true;
}

void RecordingFile::MarkCut(Position record, const std::vector<CutSpan>& spans, uint32_t time) {
    if (record >= records_.size() || IsMarker(records_[record])) return;
    tagINDEX& listed = records_[record];
    uint32_t removed = 0;  // the lengths of the spans before the one that holds it
    for (const CutSpan& span : spans) {
        if (span.start <= time && time <= span.end) {
            listed.type = kTypeDeleted;
            listed.time = span.start - removed;
            if (record + 1 < records_.size()) {
                uint32_t& next = records_[record + 1].time;
                if (next > span.end && listed.time < span.end) next = span.end + 1;
            }
            return;
        }
        removed += span.end - span.start;
    }
}

void RecordingFile::Retime() {
    const size_t count = records_.size();
    if (count == 0) return;
    // Whether a kept record came before: one at time 0 counts too, or the
    // first record after a span that follows a first record at 0 would keep
    // its marked time, and most of the span's length with it.
    bool hasPrevious = false;
    uint32_t previousNew = 0;
    uint32_t previousGap = 0;
    uint32_t gap = 0;
    for (Position d = 0; d + 1 < count; ++d) {
        tagINDEX& record = records_[d];
        if (record.type == kTypeDeleted) continue;
        // The distance to the next record that is not a marker, when that
        // one does not lie earlier (a removed record of a later span does):
        // then the distance of the record before holds.
        Position next = d + 1;
        while (next < count && IsMarker(records_[next])) ++next;
        if (next < count && records_[next].time >= record.time) gap = records_[next].time - record.time;
        if (hasPrevious) record.time = previousNew + previousGap;
        record.type = kTypeRectangle;
        hasPrevious = true;
        previousNew = record.time;
        previousGap = gap;
    }
    tagINDEX& last = records_.back();
    if (last.type != kTypeDeleted && hasPrevious) {
        last.time = previousNew + previousGap;
        last.type = kTypeRectangle;
    }
}

}  // namespace common
