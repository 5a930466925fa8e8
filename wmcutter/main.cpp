// quillet SOURCE OUTPUT CUTLIST: removes the spans the cut list names from a
// Windows Media file. Its exit code is 0 in every case; what went wrong is
// said on standard error. Ended by SIGINT, SIGTERM or SIGHUP, it removes its
// temporary file first.

#include <exception>
#include <iostream>

#include "platform/base/removal_on_signal.h"
#include "wmcutter/cquillet_app.h"

int main(int argc, char** argv) {
    // An interrupted cut leaves no temporary file beside the output.
    platform::RemoveFilesOnSignals();
    try {
        wmcutter::CQuilletApp app;
        app.InitInstance(argc, argv, std::cerr);
    } catch (const std::exception& error) {
        // The job's objects are gone by now, its temporary file with them.
        std::cerr << "quillet: " << error.what() << "\n";
    }
    return 0;
}
