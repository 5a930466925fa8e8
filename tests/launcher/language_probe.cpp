// Starts the launcher's units as the launcher does and prints which
// language file the translator took and whether it may write it:
//   <file name>
//   <1 when read-only, else 0>
// With the argument "appstr" it also makes the TAppStr table, so that a
// writable set-up leaves its texts in the file when the units end.
#include <cstdio>
#include <cstring>

#include "launcher/brannock_consts.h"
#include "launcher/launcher_units.h"
#include "launcher/tapp_str.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"

int main(int argc, char** argv) {
    launcher::LauncherUnits units;
    const qnutils::TQNTranslator& translator = *qnutils::GlobalTranslator();
    std::printf("%s\n%d\n", translator.FileName().c_str(), translator.ReadOnly() ? 1 : 0);
    if (argc > 1 && std::strcmp(argv[1], "appstr") == 0) std::printf("%s\n", launcher::AppStr().ConfirmExit().c_str());
    return 0;
}
