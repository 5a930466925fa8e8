#include "launcher/tmain_form.h"

#include <array>

#include "launcher/brannock_consts.h"
#include "launcher/close_signals.h"
#include "launcher/courseware_package.h"
#include "launcher/package_archive.h"
#include "launcher/player_installer.h"
#include "launcher/start_page.h"
#include "launcher/tapp_str.h"
#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/com/com_ptr.h"
#include "platform/com/create_instance.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tapplication_events.h"
#include "platform/forms/ttimer.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/text_case.h"
#include "qnutils/tqn_translator.h"
#include "qnutils/tqn_vclfn.h"

namespace launcher {

using namespace platform::forms;
using platform::com::HRESULT;

namespace {

constexpr const char* kBlankPage = "about:blank";

}  // namespace

TMainForm::TMainForm(TComponent* owner, LauncherEnvironment environment)
    : TBaseForm(owner), ProgramFile(environment.programFile), environment_(std::move(environment)) {
    SetDesignName("MainForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("MainForm");
    SetClientWidth(854);
    SetClientHeight(601);

    AE = &CreateOwned<TApplicationEvents>(*this);
    AE->SetName("AE");
    AE->OnException = [this](Persistent& sender, const std::exception_ptr& error) { AEException(sender, error); };

    tmClose = &CreateOwned<TTimer>(*this);
    tmClose->SetName("tmClose");
    tmClose->SetInterval(10);
    tmClose->SetOnTimer([this](Persistent& sender) { tmCloseTimer(sender); });

    WB = &CreateOwned<TEmbeddedWB>(*this);
    WB->SetName("WB");
    WB->SetParent(this);
    WB->SetAlign(TAlign::alClient);
    WB->SetSilent(false);
    WB->SetUserInterfaceOptions(EnablesFormsAutoComplete | EnableThemes);
    WB->SetReplaceCaption(false);
    WB->OnNavigateComplete2 = [this](Persistent& sender, const std::string& url) { WBNavigateComplete2(sender, url); };
    WB->OnShowMessage = [this](Persistent& sender, const platform::web::MessageRequest& request, int32_t& result) {
        return WBShowMessage(sender, request, result);
    };

    OpenTimer = &CreateOwned<TTimer>(*this);
    OpenTimer->SetName("OpenTimer");
    OpenTimer->SetEnabled(false);
    OpenTimer->SetInterval(100);
    OpenTimer->SetOnTimer([this](Persistent& sender) { OpenTimerTimer(sender); });

    OnCreate = [this](Persistent& sender) { FormCreate(sender); };
    OnClose = [this](Persistent& sender) { FormClose(sender); };
    // A signal to end closes the window, like any other close.
    closeSignals_ = std::make_unique<CloseSignals>([this] { Close(); });
    // Without a display the process ends at once; the unpacked folder
    // must not stay behind.
    Application().OnDisplayLost = [this] { RemoveUnpackedFolder(); };
}

TMainForm::~TMainForm() { Application().OnDisplayLost = nullptr; }

const ClassInfo& TMainForm::StaticClassInfo() {
    static const ClassInfo info("TMainForm", &TBaseForm::StaticClassInfo(), {});
    return info;
}

void TMainForm::FormCreate(Persistent&) {
    packed_ = IsPackedExe();
    if (packed_) {
        // The package's language file replaces the start-up one, read only,
        // before any other text is read from it.
        const std::string languageFile = ExtractLanguageFile();
        if (qnutils::TQNTranslator* translator = qnutils::GlobalTranslator()) {
            translator->SetFileName(languageFile);
            translator->SetReadOnly(true);
        }
        Translate();
    }

    const TRect workArea = CurrentFormsBackend().WorkArea();
    SetBounds(workArea.Left, workArea.Top, workArea.Width(), workArea.Height());

    TestPlayerControl();

    startPage_ = packed_ ? UnzipCourseware() : CommandLineStartPage(environment_.folder, environment_.parameters);
    platform::DebugOutput("brannock: start page " + startPage_);
    OpenTimer->SetEnabled(true);
}

// The player control is created once to learn whether it is registered;
// when it cannot be, its installer registers it. Nothing is shown either
// way, and the page opens whatever the installer did.
void TMainForm::TestPlayerControl() {
    HRESULT result = platform::com::E_FAIL;
    try {
        platform::com::ComPtr<platform::com::IUnknown> player;
        result = platform::com::CoCreateInstance(CLSID_KVDPlayerCtrl, nullptr, platform::com::IID_IUnknown,
                                                 player.PutVoid());
    } catch (...) {
        result = platform::com::E_FAIL;
    }
    if (platform::com::Succeeded(result)) return;
    platform::DebugOutput("brannock: no player control (" + platform::com::ResultText(result) + "), running its installer");
    RunPlayerInstaller(environment_.folder);
}

void TMainForm::OpenTimerTimer(Persistent&) {
    OpenTimer->SetEnabled(false);
    if (StartPageExists(startPage_)) {
        WB->Navigate(startPage_);
        return;
    }
    qnutils::TQNVclfn::Prompt(AppStr().KJFileNotExists());
    Application().Terminate();
}

HRESULT TMainForm::WBShowMessage(Persistent&, const platform::web::MessageRequest& request, int32_t&) {
    const TAppStr& texts = AppStr();
    const std::array<const std::string*, 5> prompts = {&texts.ConfirmCloseWnd1(), &texts.ConfirmCloseWnd2(),
                                                       &texts.ConfirmCloseWnd3(), &texts.ConfirmCloseWnd4(),
                                                       &texts.ConfirmCloseWnd5()};
    for (const std::string* prompt : prompts) {
        if (!qnutils::SameText(request.text, *prompt)) continue;
        // Once the user has said Yes the launcher is on its way out: a page
        // that asks again is not asked about.
        if (closing_) break;
        if (qnutils::TQNVclfn::Confirm(texts.ConfirmExit())) closeRequested_ = closing_ = true;
        break;
    }
    // Handled in every case: the browser shows none of its own boxes, and a
    // page's attempt to close the window leaves it open.
    return platform::com::S_OK;
}

void TMainForm::tmCloseTimer(Persistent&) {
    if (closeRequested_) {
        closeRequested_ = false;
        blankAskedAt_ = platform::TickCount();
        WB->Navigate(kBlankPage);
    }
    if (blankReached_) {
        blankReached_ = false;
        blankAskedAt_.reset();
        Cleanup();
    } else if (blankAskedAt_ && platform::TickCount() - *blankAskedAt_ >= kBlankWaitMs) {
        blankAskedAt_.reset();
        platform::DebugOutput("brannock: about:blank not reached in " + std::to_string(kBlankWaitMs) +
                              " ms; cleaning up");
        Cleanup();
    }
}

void TMainForm::WBNavigateComplete2(Persistent&, const std::string& url) {
    if (qnutils::SameText(url, kBlankPage)) blankReached_ = true;
}

void TMainForm::Cleanup() {
    // The page's controls end first: the process may end in the walk below.
    if (WB != nullptr && WB->Browser() != nullptr) WB->Browser()->ReleasePageControls();
    RemoveUnpackedFolder();
    platform::DebugOutput("brannock: ending the processes of " + environment_.programName);
    environment_.killProcesses(environment_.programName);
    // The walk ends this process when it reaches it; a launcher it did not
    // find still ends.
    Application().Terminate();
}

void TMainForm::FormClose(Persistent&) { Cleanup(); }

void TMainForm::RemoveUnpackedFolder() {
    // Only a folder this run made: a start-up that failed before making
    // one leaves nothing to remove.
    if (packed_ && !tempDir_.empty()) environment_.removeFolder(tempDir_);
}

// Every exception that reaches the application's handler is swallowed; the
// application has written it to the debug output.
void TMainForm::AEException(Persistent&, const std::exception_ptr&) {}

}  // namespace launcher
