/*
 * Ties each unit's start and end to the lifetime of one object.
 */
#include "launcher/launcher_units.h"

#include "launcher/brannock_consts.h"
#include "launcher/common_consts.h"
#include "launcher/tone_instance.h"
#include "launcher/tprogress_form.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_application.h"

namespace launcher {

LauncherUnits::LauncherUnits() {
    // The language unit must start first: SelectLanguageFile does nothing while there is no global
    // translator.
    qnutils::InitializeQNLangUtils();
    SelectLanguageFile();
    InitializeOneInstance();
}

LauncherUnits::~LauncherUnits() {
    FinalizeOneInstance();
    FinalizeProgressForm();
    FinalizeBrannockConsts();
    qnutils::FinalizeQNVclUtils();
    qnutils::FinalizeQNLangUtils();
}

}  // namespace launcher
