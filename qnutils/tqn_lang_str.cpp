/*
 * Gives each string table its language round trip right after the inherited AfterConstruction
 * step.
 */
#include "qnutils/tqn_lang_str.h"

#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"

namespace qnutils {

const platform::forms::ClassInfo& TQNLangStr::StaticClassInfo() {
    static const platform::forms::ClassInfo info("TQNLangStr", &TXmlPersistent::StaticClassInfo(), {});
    return info;
}

void TQNLangStr::AfterConstruction() {
    TXmlPersistent::AfterConstruction();
    if (TQNTranslator* translator = GlobalTranslator()) {
        // Loading comes first, so the save writes translated texts where found and built-in ones
        // elsewhere.
        translator->LoadStrings(this);
        translator->SaveStrings(this);
    }
}

}  // namespace qnutils
