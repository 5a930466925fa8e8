/*
 * Sets up and tears down the headless world each main-window test runs in. SetUp resets the quit
 * count and the question answer, installs a forms back end whose Quit only counts, installs a null
 * browser back end, starts the language utilities and points TMPDIR and the registry root at fresh
 * folders. TearDown undoes these in reverse order. Environment records the clean-up's two system
 * effects, Start makes and shows the window, and Advance steps fake time.
 */
#include "tests/launcher/main_form_fixture.h"

#include <cstdlib>

#include "launcher/brannock_consts.h"
#include "launcher/tprogress_form.h"
#include "platform/base/message_box_flags.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/ttimer.h"
#include "platform/web/browser_backend.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_application.h"
#include "qnutils/tqn_sysfn.h"

namespace launcher_test {
namespace {

using namespace platform::forms;

// Counts Quit calls on the installed back end. It is a file-level global because the back end is
// handed to InstallFormsBackend and the fixture keeps no pointer to it; SetUp resets it.
int g_quits = 0;

// The component registry's root, as the README names the setting.
constexpr const char* kRegistryRoot = "KVD_COM_REGISTRY";

class QuitCountingBackend : public HeadlessFormsBackend {
public:
    QuitCountingBackend() : HeadlessFormsBackend(Options{.workArea = kWorkArea}) {}
    void Quit() override { ++g_quits; }
};

}  // namespace

void MainFormFixture::SetUp() {
    g_quits = 0;
    answer_ = platform::IDNO;
    InstallFormsBackend(std::make_unique<QuitCountingBackend>());
    platform::web::InstallBrowserBackend(nullptr);
    qnutils::InitializeQNLangUtils();
    std::filesystem::create_directories(app_);
    std::filesystem::create_directories(tmp_);
    std::filesystem::create_directories(registry_);
    setenv("TMPDIR", tmp_.c_str(), 1);
    setenv(kRegistryRoot, registry_.c_str(), 1);
}

void MainFormFixture::TearDown() {
    // The window is dropped before the units and the back end it was created with are finalized or
    // removed.
    form_.reset();
    launcher::FinalizeProgressForm();
    launcher::FinalizeBrannockConsts();
    qnutils::FinalizeQNVclUtils();
    qnutils::FinalizeQNLangUtils();
    unsetenv(kRegistryRoot);
    unsetenv("TMPDIR");
    InstallFormsBackend(nullptr);
}

launcher::LauncherEnvironment MainFormFixture::Environment(std::vector<std::string> parameters) {
    launcher::LauncherEnvironment environment;
    environment.programFile = "/proc/self/exe";  // this test program: no package
    environment.folder = qnutils::TQNSysfn::LongPath(app_.string()) + "/";
    environment.programName = "kvd-lesson";
    environment.parameters = std::move(parameters);
    environment.removeFolder = [this](std::string_view folder) {
        removed_.emplace_back(folder);
        qnutils::TQNSysfn::DeleteDir(folder);
    };
    // Returns false, so the clean-up sees that no process was ended.
    environment.killProcesses = [this](std::string_view name) {
        killed_.emplace_back(name);
        return false;
    };
    return environment;
}

void MainFormFixture::Start(launcher::LauncherEnvironment environment) {
    form_ = Create<launcher::TMainForm>(nullptr, std::move(environment));
    form_->Show();
}

void MainFormFixture::Advance(uint32_t ms) {
    // Time moves in 10 ms steps with messages processed after each, so timers fire at their own
    // slot; Advance(100) runs ten steps.
    for (uint32_t passed = 0; passed < ms; passed += 10) {
        time_.time().Advance(10);
        Application().ProcessMessages();
    }
}

platform::web::NullBrowser& MainFormFixture::Browser() {
    // Throwing makes a test whose window has no null browser fail at once instead of crashing.
    auto* browser = dynamic_cast<platform::web::NullBrowser*>(form_->WB->Browser());
    if (browser == nullptr) throw std::runtime_error("the window has no null browser");
    return *browser;
}

int MainFormFixture::Quits() const { return g_quits; }

}  // namespace launcher_test
