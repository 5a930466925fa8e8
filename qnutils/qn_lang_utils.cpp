/*
 * Holds the language unit's state in one heap object that is never freed: the global translator,
 * made by InitializeQNLangUtils, and the TShowDialogStr table, made on first use by ShowDialogStr.
 * FinalizeQNLangUtils frees the table first, then writes and frees the translator.
 */
#include "qnutils/qn_lang_utils.h"

#include "platform/forms/persistent.h"
#include "qnutils/tqn_translator.h"
#include "qnutils/tshow_dialog_str.h"

namespace qnutils {
namespace {

struct LangUnit {
    platform::forms::ObjectPtr<TQNTranslator> translator;
    platform::forms::ObjectPtr<TShowDialogStr> showDialogStr;
};

LangUnit& Unit() {
    // Never destroyed: what the unit holds goes at its finalisation only,
    // not in whatever order static objects die at exit.
    static auto* unit = new LangUnit();
    return *unit;
}

}  // namespace

void InitializeQNLangUtils() {
    // A second call keeps the existing translator rather than making another.
    if (!Unit().translator) Unit().translator = platform::forms::Create<TQNTranslator>("");
}

void FinalizeQNLangUtils() {
    LangUnit& unit = Unit();
    unit.showDialogStr.reset();
    // UpdateFile runs before the reset, while the translator still exists; after the reset
    // GlobalTranslator returns null.
    if (unit.translator) unit.translator->UpdateFile();
    unit.translator.reset();
}

TQNTranslator* GlobalTranslator() { return Unit().translator.get(); }

TShowDialogStr& ShowDialogStr() {
    LangUnit& unit = Unit();
    // Made on first use; a call after FinalizeQNLangUtils makes a fresh table.
    if (!unit.showDialogStr) unit.showDialogStr = platform::forms::Create<TShowDialogStr>();
    return *unit.showDialogStr;
}

const std::vector<std::string>& PropertySkipList() {
    static const std::vector<std::string> names{"Name",     "HelpKeyword", "HelpFile", "Category",
                                                "Text",     "InitialDir",  "FileName", "ImeName"};
    return names;
}

const std::vector<std::string>& ClassSkipList() {
    static const std::vector<std::string> names{"TTBXSeparatorItem", "TTBXSwitcher", "TWebBrowser", "TEmbeddedWB"};
    return names;
}

}  // namespace qnutils
