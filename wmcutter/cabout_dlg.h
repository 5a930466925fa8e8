#pragma once
// CAboutDlg: the cutter's about box (dialog resource 100): its icon, the
// text "Quillet Version 1.0" and an OK button. Opened modally from the
// cutter dialog's window menu. Its owner's thread.

#include "platform/ui/window.h"

namespace wmcutter {

class CAboutDlg {
public:
    static constexpr int IDD = 100;

    // Shows the box over `owner` (disabled meanwhile) until OK, Enter, Esc
    // or its frame's close; IDOK or IDCANCEL.
    int DoModal(platform::ui::Window owner);
};

}  // namespace wmcutter
