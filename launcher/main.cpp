// brannock: the courseware launcher. The units start (translator, string
// table, language file, single-instance guard); a later start of the same
// launcher hands its parameters to the first and ends before any window
// system starts; the first starts the forms and web back ends (GTK and
// WebKitGTK on a display, else headless with the null browser), answers
// later starts and runs the main window.
#include "launcher/launcher_units.h"
#include "launcher/player_installer.h"
#include "launcher/tmain_form.h"
#include "launcher/tone_instance.h"
#include "platform/forms/gtk_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/web/webkit_browser_backend.h"

int main() {
    launcher::LauncherUnits units;
    if (launcher::TOneInstance::Check(true)) return 0;

    platform::forms::StartFormsBackend();
    platform::web::StartWebBackend({launcher::CLSID_KVDPlayerCtrl});
    launcher::OneInstance()->StartAnswering();
    platform::forms::TApplication& application = platform::forms::Application();
    application.CreateForm<launcher::TMainForm>();
    application.Run();
    return 0;
}
