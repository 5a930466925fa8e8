#include "wmcutter/cquillet_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "wmcutter/pending_output.h"
#include "wmcutter/temp_file.h"

namespace wmcutter {

using platform::com::Failed;
using platform::com::S_OK;

namespace {

constexpr uint64_t kUnitsPerMs = 10'000;

// Whether the two paths name one file, through links of either kind.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string Seconds(uint64_t units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(units) / 1e7);
    return text;
}

std::string ErrorText(HRESULT result) {
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", static_cast<uint32_t>(result));
    return text;
}

// " (what failed)", or nothing when that is not known.
std::string Reason(const std::string& failure) { return failure.empty() ? "" : " (" + failure + ")"; }

std::string WhyNotOpened(HRESULT result) {
    switch (static_cast<uint32_t>(result)) {
        case static_cast<uint32_t>(platform::com::E_INVALIDARG): return "it is no local file name";
        case static_cast<uint32_t>(platform::kMediaFileNotFound): return "there is no such file";
        case static_cast<uint32_t>(platform::kMediaAccessDenied): return "reading it is not allowed";
        case static_cast<uint32_t>(platform::com::E_FAIL): return "it is not a regular file";
        case static_cast<uint32_t>(platform::kMediaInvalidData): return "it is no Windows Media file";
        default: return ErrorText(result);
    }
}

}  // namespace

CQuilletJob::CQuilletJob(std::string source, std::string output, std::string cutList, std::ostream& diagnostics)
    : source_(std::move(source)), output_(std::move(output)), cutList_(std::move(cutList)), diagnostics_(diagnostics) {}

std::ostream& CQuilletJob::Note() { return diagnostics_ << "quillet: "; }

void CQuilletJob::OnTimer(uint32_t) {
    if (OpenSource(source_) == S_OK) CutOpenSource();
}

void CQuilletJob::CutOpenSource() {
    LoadCutList(static_cast<uint32_t>(reader_.GetDurationMs()));
    CutSegments(output_);
    reader_.Close();
}

HRESULT CQuilletJob::OpenSource(const std::string& path) {
    reader_.Close();
    source_ = path;
    const HRESULT opened = reader_.Open(source_);
    if (opened != S_OK) {
        Note() << "the source " << source_ << " cannot be opened (" << WhyNotOpened(opened)
               << "); nothing is written\n";
    }
    return opened;
}

void CQuilletJob::CutSegments(const std::string& outputPath) {
    lastCutWritten_ = false;
    if (SameFile(source_, outputPath)) {
        Note() << "the output " << outputPath << " is the source itself; nothing is written\n";
        return;
    }
    file_.Reset();
    file_.SetProfile(reader_.Profile());
    const bool made = file_.Open(outputPath);
    std::optional<PendingOutput> pending;  // removed unless the cut completes
    if (made) pending.emplace(outputPath);
    if (!made || !file_.BeginWriting(false)) {
        file_.Reset();
        Note() << "the output " << outputPath << " cannot be written" << Reason(file_.WriteFailure())
               << "; the job ends\n";
        return;
    }
    TempFile temp(outputPath);
    // Each segment's video moves back by the source time not yet placed in
    // the output: only segments that are written count, so an entry that
    // overlaps or reverses an earlier one shifts nothing after it.
    int64_t placedMs = 0;
    std::string failure;  // of the temporary file; the output's are the writer's
    const auto written = [](const KeptSegment& segment) { return segment.start < segment.end; };
    for (auto segment = segments_.begin(); segment != segments_.end(); ++segment) {
        if (!written(*segment)) continue;
        // The next segment's head is decoded while this one is cut.
        if (const auto next = std::find_if(segment + 1, segments_.end(), written); next != segments_.end()) {
            reader_.PrepareHead(next->start, next->end);
        }
        const int64_t removedMs = int64_t{segment->start} - placedMs;
        placedMs += segment->end - segment->start;
        failure = CutSegment(*segment, removedMs, temp);
        if (!failure.empty() || !file_.WriteFailure().empty()) break;
    }
    if (!file_.Reset() && failure.empty()) {
        failure = "the output " + outputPath + " cannot be written" + Reason(file_.WriteFailure());
    }
    if (!failure.empty()) {
        Note() << failure << "; no output is left\n";
        return;
    }
    pending->Keep();
    lastCutWritten_ = true;
    if (const uint64_t dropped = file_.DroppedSamples(); dropped != 0) {
        Note() << dropped << " samples could not be written in time order and were dropped\n";
    }
}

std::string CQuilletJob::CutSegment(const KeptSegment& segment, int64_t removedMs, TempFile& temp) {
    if (Failed(reader_.SetParams(segment.start, segment.end, true, true, true))) return {};
    reader_.ReadSamples(file_, &temp);
    const HeadPassResult& head = reader_.LastHead();
    if (!head.writeFailure.empty()) {
        return "the temporary file " + (temp.Path().empty() ? std::string("beside the output") : temp.Path()) +
               " cannot be written" + Reason(head.writeFailure);
    }
    if (!head.videoFound) {
        // No video to start on a key frame: the segment's sound is copied
        // from its start.
        CopySource(segment.start, segment.end, removedMs, false);
        return {};
    }
    if (head.frames > 0) {
        if (head.tempWritten) CopyTemp(temp, head.firstFrame, removedMs);
        NoteHead(segment, head);
    }
    // The compressed copy starts at the clean point itself: the samples
    // before it are in the temporary file, and a later start could pass
    // another key frame or, at low frame rates, open at the one before.
    if (head.cleanPoint < uint64_t{segment.end} * kUnitsPerMs && file_.WriteFailure().empty()) {
        CopySource(static_cast<uint32_t>(head.cleanPoint / kUnitsPerMs), segment.end, removedMs, true);
    }
    return {};
}

void CQuilletJob::CopySource(uint32_t startMs, uint32_t endMs, int64_t removedMs, bool video) {
    reader_.SetCopyLimit((uint64_t{endMs} + 1000) * kUnitsPerMs);
    if (Failed(reader_.SetParams(startMs, endMs, true, true, video))) return;
    file_.SetTimeOffset(removedMs);
    reader_.ReadSamples(file_, nullptr);
}

void CQuilletJob::CopyTemp(TempFile& temp, uint64_t firstFrame, int64_t removedMs) {
    CReader head;
    if (head.Open(temp.Reopen()) != S_OK) return;
    head.SetCopyLimit(UINT64_MAX);
    // The temporary file starts at the head's first frame: that frame's
    // source time puts every re-encoded frame back at its own.
    head.SetSampleTimeOffset(firstFrame);
    head.SetParams(0, 0, true, true, true);
    file_.SetTimeOffset(removedMs);
    head.ReadSamples(file_, nullptr);
    head.Close();
}

void CQuilletJob::NoteHead(const KeptSegment& segment, const HeadPassResult& head) {
    const std::string where = Seconds(uint64_t{segment.start} * kUnitsPerMs);
    if (!head.tempWritten) {
        Note() << "the head of the segment at " << where
               << " is left out: the temporary file beside the output cannot be written\n";
    } else if (head.video == platform::kMediaVideoCodecNotInstalled) {
        Note() << "the head of the segment at " << where << " is not re-encoded: FFmpeg cannot encode its video "
               << "for this file; its sound is kept and the picture waits for the key frame at "
               << Seconds(head.cleanPoint) << "\n";
    } else if (head.video != S_OK) {
        Note() << "the head of the segment at " << where << " is not re-encoded (" << ErrorText(head.video)
               << ")\n";
    }
}

}  // namespace wmcutter
