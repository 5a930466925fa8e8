// The Windows Media cutter's dialog, which quillet itself never shows.
//
//   quillet_dialog                          choose a source ("选择文件"),
//       take a start and an end point on the trackbar ("开始点", "结束点")
//       and cut that span out ("切割") into a file chosen then
//   quillet_dialog SOURCE OUTPUT CUTLIST    quillet's job, run by the
//       dialog once it shows, the trackbar following the copy
//
// A right click on the dialog opens its window menu with the about box.
// The dialog's notes (what the job would print) go to standard error. Exit
// code 0, or 2 for a wrong command line. Ended by SIGINT, SIGTERM or SIGHUP
// (also when its display is lost) during a cut, it removes the cut's
// temporary file and unfinished output first.
#include <cstdio>
#include <iostream>

#include "platform/base/removal_on_signal.h"
#include "wmcutter/cquillet_dlg.h"

int main(int argc, char** argv) {
    platform::RemoveFilesOnSignals();
    platform::FailWritesInsteadOfSignals();
    if (argc != 1 && argc != 4) {
        std::fprintf(stderr, "usage: quillet_dialog [SOURCE.wmv OUTPUT.wmv CUTLIST.ini]\n");
        return 2;
    }
    const bool job = argc == 4;
    wmcutter::CQuilletDlg dialog(job ? argv[1] : "", job ? argv[2] : "", job ? argv[3] : "", std::cerr);
    dialog.DoModal();
    return 0;
}
