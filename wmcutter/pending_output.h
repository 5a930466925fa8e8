#pragma once
// PendingOutput: the output file while a cut writes it. Unless the cut
// keeps it, the file is removed when the object goes (a failed write, an
// exception), or when the program ends on a signal
// (platform::RemoveFilesOnSignals, for programs that opt in): a cut that
// does not finish leaves no partial output.

#include <string>

#include "platform/base/removal_on_signal.h"

namespace wmcutter {

class PendingOutput {
public:
    // `path` names the file the cut has just made.
    explicit PendingOutput(std::string path);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // The cut is complete: the file stays.
    void Keep();

private:
    std::string path_;
    platform::RemovalOnSignal removal_;
    bool kept_ = false;
};

}  // namespace wmcutter
