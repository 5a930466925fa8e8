#pragma once
// TProgressForm: the window that shows the unpacking of a courseware
// package: a borderless 500-pixel-wide window centred on the screen, the
// bar of the whole archive (pbTotal, captioned by lblTotal) above the bar
// of the current member (pbPart, lblPart). At most one exists; it is made
// by the first ShowProgress, hidden by HideProgress and freed by
// FinalizeProgressForm (the end of its unit, called by the launcher's main
// before the language unit ends). Main thread only.

#include <cstdint>
#include <string_view>

#include "qnutils/tbase_form.h"

namespace platform::forms {
class TSpTBXLabel;
class TSpTBXProgressBar;
class TTntPanel;
}  // namespace platform::forms

namespace launcher {

class TProgressForm : public qnutils::TBaseForm {
public:
    explicit TProgressForm(platform::forms::TComponent* owner);

    static const platform::forms::ClassInfo& StaticClassInfo();
    const platform::forms::ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Makes the window when there is none, sets the captions, ranges and
    // positions (total first), sizes the window to 16 pixels below the lower
    // bar as above the upper label (105 pixels high), shows it without
    // making it modal and lets the loop paint it before returning.
    static void ShowProgress(std::string_view totalCaption, int32_t totalPosition, int32_t totalMax,
                             std::string_view partCaption, int32_t partPosition, int32_t partMax);
    // Hides the window when there is one; it stays for the next ShowProgress.
    static void HideProgress();
    // The window, or null before the first ShowProgress.
    static TProgressForm* Instance();

    platform::forms::TTntPanel* pnlProgress;
    platform::forms::TSpTBXLabel* lblPart;
    platform::forms::TSpTBXProgressBar* pbPart;
    platform::forms::TSpTBXLabel* lblTotal;
    platform::forms::TSpTBXProgressBar* pbTotal;
};

void FinalizeProgressForm();

}  // namespace launcher
