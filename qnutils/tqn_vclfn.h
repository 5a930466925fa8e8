#pragma once
// TQNVclfn: the launcher's information and question boxes, captioned from
// the TShowDialogStr table; and ShowMessageBox, which brackets every box in
// the application's modal phase. Main thread only.

#include <cstdint>
#include <string_view>

namespace qnutils {

class TQNVclfn {
public:
    TQNVclfn() = delete;

    // An information box (MB_OK | MB_ICONINFORMATION) captioned
    // PromptCaption; the answer is dropped.
    static void Prompt(std::string_view text);
    // A Yes/No question (ConfirmEx with kind 1): true exactly for Yes.
    static bool Confirm(std::string_view text);
    // A question captioned ConfirmCaption: Yes/No, or Yes/No/Cancel when
    // `withCancel`; kind 2, 3 or 4 makes the second, third or fourth button
    // the default (there is none beyond the buttons: then the first), any
    // other kind the first. The answer: IDYES, IDNO, IDCANCEL, or 0 when the
    // box could not be shown.
    static int ConfirmEx(std::string_view text, bool withCancel, int32_t kind);
    // The flags ConfirmEx uses.
    static uint32_t ConfirmFlags(bool withCancel, int32_t kind);
};

// Tells the application that a modal phase starts, shows the box through
// QNApplication().MessageBox and ends the phase, also when the box throws.
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags);

}  // namespace qnutils
