#pragma once
// CQuilletApp: the cutter program's run. It shows no window: the job runs on
// a job object (CQuilletJob) and the program ends.

#include <ostream>

namespace wmcutter {

class CQuilletApp {
public:
    // The whole run. With exactly three arguments after the program name
    // (source file, output file, cut-list file) the job runs; with any
    // other number only a usage line goes to `diagnostics`. Always false:
    // the program ends without a message loop, with exit code 0.
    bool InitInstance(int argc, const char* const* argv, std::ostream& diagnostics);
};

}  // namespace wmcutter
