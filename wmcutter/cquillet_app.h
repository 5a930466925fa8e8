#pragma once
// CQuilletApp: the cutter program's run. It shows no window: the job runs on
// a job object (CQuilletJob) and the program ends with an exit code that
// says whether the output was written.

#include <ostream>

namespace wmcutter {

class CQuilletApp {
public:
    // The program's exit codes.
    static constexpr int kExitWritten = 0;  // the output was written to its end
    static constexpr int kExitFailed = 1;   // no output: the source, the output or a write failed
    static constexpr int kExitUsage = 2;    // not three arguments

    // The whole run. With exactly three arguments after the program name
    // (source file, output file, cut-list file) the job runs; with any
    // other number only a usage line goes to `diagnostics`. Always false:
    // the program ends without a message loop, with ExitCode.
    bool InitInstance(int argc, const char* const* argv, std::ostream& diagnostics);
    int ExitCode() const { return exitCode_; }

private:
    int exitCode_ = kExitFailed;
};

}  // namespace wmcutter
