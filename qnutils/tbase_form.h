#pragma once
// TBaseForm: the base of the launcher's forms. Its design: client area 504
// by 373, caption "BaseForm", colour clBtnFace, font Tahoma 11 pixels high
// (8 points) in clWindowText, ANSI character set, no style. After
// construction (OnCreate first) it translates itself from the global
// translator's file; before destruction it writes its texts back (before
// OnDestroy), when the translator is writable. Without a global translator
// it neither reads nor writes.

#include "platform/forms/ttnt_form.h"

namespace qnutils {

class TBaseForm : public platform::forms::TTntForm {
public:
    explicit TBaseForm(platform::forms::TComponent* owner);

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // TQNTranslator::LoadForm and SaveForm on the global translator.
    virtual void Translate();
    virtual void SaveTexts();
};

}  // namespace qnutils
