/*
 * Runs the cutter without a window. With three arguments it runs one CQuilletJob through
 * OnTimer(0) and turns whether the last cut was written into the exit code.
 */
#include "wmcutter/cquillet_app.h"

#include "wmcutter/cquillet_job.h"

namespace wmcutter {

bool CQuilletApp::InitInstance(int argc, const char* const* argv, std::ostream& diagnostics) {
    if (argc != 4) {
        diagnostics << "usage: quillet SOURCE.wmv OUTPUT.wmv CUTLIST.ini (the spans to remove, as start=end "
                       "seconds, in section [cutlist])\n";
        exitCode_ = kExitUsage;
        return false;
    }
    CQuilletJob job(argv[1], argv[2], argv[3], diagnostics);
    job.OnTimer(0);
    exitCode_ = job.LastCutWritten() ? kExitWritten : kExitFailed;
    return false;
}

}  // namespace wmcutter
