// quillet SOURCE OUTPUT CUTLIST: removes the spans the cut list names from a
// Windows Media file. Its exit code is 0 in every case; what went wrong is
// said on standard error.

#include <exception>
#include <iostream>

#include "wmcutter/cquillet_app.h"

int main(int argc, char** argv) {
    try {
        wmcutter::CQuilletApp app;
        app.InitInstance(argc, argv, std::cerr);
    } catch (const std::exception& error) {
        // The job's objects are gone by now, its temporary file with them.
        std::cerr << "quillet: " << error.what() << "\n";
    }
    return 0;
}
