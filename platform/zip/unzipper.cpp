/*
 * Runs one extraction: the writes are selected from the plan, the target is asked for room, and
 * the file sizes are summed for the archive's percent. Folder entries are then made, and each file
 * member is streamed through ZipArchive::Extract into a descriptor from the target. PercentEvent
 * filters drop repeated percents.
 */
#include "platform/zip/unzipper.h"

#include <cerrno>
#include <cstring>

#include "platform/base/text_error.h"
#include "platform/zip/unzip_target.h"
#include "platform/zip/zip_archive.h"

namespace platform::zip {
namespace {

// An empty whole counts as finished. Example: 150 of 300 bytes gives 50.
int32_t Percent(uint64_t done, uint64_t whole) {
    if (whole == 0) return 100;
    // 64-bit throughout: done * 100 overflows only past 184 PB.
    return static_cast<int32_t>(done * 100 / whole);
}

// Raises a percent event only when the value differs from the last one.
class PercentEvent {
public:
    explicit PercentEvent(const std::function<void(int32_t)>& handler) : handler_(handler) {}
    void Reset() { last_ = -1; }
    // After Reset, last_ is -1, so the next value is always raised, 0 included.
    void Raise(int32_t percent) {
        if (percent == last_) return;
        last_ = percent;
        if (handler_) handler_(percent);
    }

private:
    // The filter refers to the Unzipper's handler rather than copying it; both filters live only
    // within Unzip.
    const std::function<void(int32_t)>& handler_;
    int32_t last_ = -1;
};

}  // namespace

void Unzipper::Unzip(ZipArchive& archive, const ExtractionPlan& plan, UnzipTarget& target,
                     const UnzipOptions& options) {
    // Select and CheckRoom both throw before anything is made, leaving the target untouched.
    const Extraction extraction = plan.Select(options);
    target.CheckRoom(extraction);
    uint64_t totalBytes = 0;
    for (const Extraction::Write& write : extraction.writes) totalBytes += write.entry->size;

    PercentEvent total(OnTotalPercentDone);
    PercentEvent file(OnFilePercentDone);
    uint64_t doneBytes = 0;
    for (const Extraction::Write& write : extraction.writes) {
        const PlannedEntry& entry = *write.entry;
        if (entry.folder) {
            target.MakeFolder(write.path);
            continue;
        }
        const std::string name(plan.Name(entry));
        bool skip = false;
        if (OnStartFile) OnStartFile(entry.index, name, skip);
        if (skip) {
            // A skipped file counts as done without an event of its own; the next archive percent
            // includes it.
            doneBytes += entry.size;
            continue;
        }
        FileDescriptor out = target.CreateFile(write.path, entry.mode);
        // Without the reset, a file whose first percent equals the last file's 100 would raise
        // nothing.
        file.Reset();
        const uint64_t before = doneBytes;
        archive.Extract(entry.index, out.Get(), [&](uint64_t written) {
            total.Raise(Percent(before + written, totalBytes));
            file.Raise(Percent(written, entry.size));
        });
        // The declared size is used because Extract throws unless exactly that many bytes were
        // written.
        doneBytes = before + entry.size;
        // An empty member has no chunk; it is whole at once.
        total.Raise(Percent(doneBytes, totalBytes));
        file.Raise(100);
        // A failed close fails the member as a failed write.
        if (!out.Close()) throw TextError("zip: cannot write " + name + ": " + std::strerror(errno));
    }
}

}  // namespace platform::zip
