#pragma once
// TTntForm: the Unicode form the launcher's forms derive from; a TForm by
// another class name (texts are UTF-8 throughout here).

#include "platform/forms/tform.h"

namespace platform::forms {

class TTntForm : public TForm {
public:
    using TForm::TForm;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace platform::forms
