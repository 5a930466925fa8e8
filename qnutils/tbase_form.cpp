/*
 * Sets up the base form's design in the constructor and ties its life cycle to the global
 * translator: AfterConstruction loads texts after the inherited step, and BeforeDestruction saves
 * them before the inherited step.
 */
#include "qnutils/tbase_form.h"

#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_translator.h"

namespace qnutils {

using namespace platform::forms;

TBaseForm::TBaseForm(TComponent* owner) : TTntForm(owner) {
    SetDesignName("BaseForm");
    SetCaption("BaseForm");
    SetBounds(0, 0, 504, 373);
    SetColor(clBtnFace);
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    font.SetColor(clWindowText);
    font.SetCharset(ANSI_CHARSET);
    font.SetStyle(0);
    SetFont(&font);
}

const ClassInfo& TBaseForm::StaticClassInfo() {
    static const ClassInfo info("TBaseForm", &TTntForm::StaticClassInfo(), {});
    return info;
}

void TBaseForm::AfterConstruction() {
    // The inherited step runs first, so translation comes after OnCreate.
    TTntForm::AfterConstruction();
    Translate();
}

void TBaseForm::BeforeDestruction() {
    // Saving comes before the inherited step, the reverse of AfterConstruction's order.
    SaveTexts();
    TTntForm::BeforeDestruction();
}

void TBaseForm::Translate() {
    // With no global translator, before initialisation or after finalisation, nothing is loaded.
    if (TQNTranslator* translator = GlobalTranslator()) translator->LoadForm(*this);
}

void TBaseForm::SaveTexts() {
    if (TQNTranslator* translator = GlobalTranslator()) translator->SaveForm(*this);
}

}  // namespace qnutils
