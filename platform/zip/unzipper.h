#pragma once
// Unzipper: extracts an archive into a target with three events: a
// member's start (its name, and a flag that skips it), the member's
// percent and the whole archive's percent. Percents are whole numbers from
// 0 to 100, raised only when they change; the archive's counts the
// uncompressed bytes of the files to extract (skipped ones count as done).
// Folder members make folders without events.
//
// Every member is checked before anything is written (ExtractionPlan, made
// once for any number of extractions), and so is the target's room for
// what the selected members declare (ExtractionPlan::Select,
// UnzipTarget::CheckRoom), so a refused archive leaves the target
// untouched; a damaged member fails while it is extracted. Failures throw
// platform::TextError. One thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/zip/extraction_plan.h"

namespace platform::zip {

class UnzipTarget;
class ZipArchive;

class Unzipper {
public:
    // `name` is the member's name with "/" separators; setting `skip`
    // leaves the member out.
    std::function<void(uint64_t index, const std::string& name, bool& skip)> OnStartFile;
    // Per chunk, the archive's percent is raised before the member's.
    std::function<void(int32_t percent)> OnFilePercentDone;
    std::function<void(int32_t percent)> OnTotalPercentDone;

    // `plan` is the plan of `archive`'s members.
    void Unzip(ZipArchive& archive, const ExtractionPlan& plan, UnzipTarget& target, const UnzipOptions& options);
};

}  // namespace platform::zip
