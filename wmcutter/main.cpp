// quillet SOURCE OUTPUT CUTLIST: removes the spans the cut list names from a
// Windows Media file. Exit code: 0 when the output was written, 1 when it
// was not (the source cannot be read, the output cannot be made or a write
// to it failed; nothing of it is left), 2 for a wrong command line; what
// went wrong is said on standard error. Ended by SIGINT, SIGTERM or SIGHUP,
// it removes its temporary file and the unfinished output first.

#include <exception>
#include <iostream>

#include "platform/base/removal_on_signal.h"
#include "wmcutter/cquillet_app.h"

int main(int argc, char** argv) {
    // An interrupted cut leaves no temporary file or partial output, and
    // neither does a write past the file size limit or into a closed pipe.
    platform::RemoveFilesOnSignals();
    platform::FailWritesInsteadOfSignals();
    try {
        wmcutter::CQuilletApp app;
        app.InitInstance(argc, argv, std::cerr);
        return app.ExitCode();
    } catch (const std::exception& error) {
        // The job's objects are gone by now, its files with them.
        std::cerr << "quillet: " << error.what() << "\n";
        return wmcutter::CQuilletApp::kExitFailed;
    }
}
