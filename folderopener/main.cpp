// tassmere: opens the recordings' save-root folder in the desktop's file
// manager. No arguments, no window, no message; exit code 0.

#include "folderopener/open_save_root_folder.h"

int main() {
    folderopener::OpenSaveRootFolder();
    return 0;
}
