#include "launcher/tmain_form.h"

#include "launcher/courseware_package.h"
#include "platform/base/debug_output.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"

namespace launcher {

using namespace platform::forms;

TMainForm::TMainForm(TComponent* owner) : TBaseForm(owner) {
    SetDesignName("MainForm");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption("MainForm");
    SetClientWidth(854);
    SetClientHeight(601);
    OnCreate = [this](Persistent& sender) { FormCreate(sender); };
}

TMainForm::~TMainForm() = default;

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
        startPage_ = UnzipCourseware();
        platform::DebugOutput("brannock: start page " + startPage_);
    }
}

}  // namespace launcher
