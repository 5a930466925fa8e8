#pragma once
// LauncherUnits: the starts and ends of the launcher's units, in the order
// the launcher's main runs them. Making one starts the language unit (the
// global translator), the constants unit, the start-up choice of the
// language file and the single-instance guard (which claims the program's
// name); destroying it ends them in reverse: the guard, the progress
// window, the constants table, the application object, then the language
// unit, which writes the language file last.

namespace launcher {

class LauncherUnits {
public:
    LauncherUnits();
    ~LauncherUnits();
    LauncherUnits(const LauncherUnits&) = delete;
    LauncherUnits& operator=(const LauncherUnits&) = delete;
};

}  // namespace launcher
