#pragma once
// TQNApplication: the launcher's application object (QNApplication()),
// which shows its message boxes and gives the program's own path. The
// singleton is made at the first call and freed by FinalizeQNVclUtils,
// the end of the launcher's user-interface unit (its start does nothing).

#include <cstdint>
#include <string_view>

#include "platform/forms/ttnt_application.h"

namespace qnutils {

class TQNApplication : public platform::forms::TTntApplication {
public:
    using TTntApplication::TTntApplication;

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // A modal box over the active form (else the main form, else nothing),
    // centred on it; with right-to-left reading added when the desktop
    // reads right to left. The answer, or 0 when it could not be shown.
    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags);
};

TQNApplication& QNApplication();
void FinalizeQNVclUtils();

}  // namespace qnutils
