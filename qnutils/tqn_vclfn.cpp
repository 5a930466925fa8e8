/*
 * Shows the launcher's information and question boxes, each through ShowMessageBox, which holds
 * the application in a modal phase while the box is up. Prompt and ConfirmEx take their captions
 * from the ShowDialogStr() table, and ConfirmFlags turns the cancel choice and kind into
 * MessageBox flags.
 */
#include "qnutils/tqn_vclfn.h"

#include "platform/base/message_box_flags.h"
#include "platform/forms/tapplication.h"
#include "qnutils/qn_lang_utils.h"
#include "qnutils/tqn_application.h"
#include "qnutils/tshow_dialog_str.h"

namespace qnutils {
namespace {

// The constructor starts the phase and the destructor ends it, so ModalFinished follows
// ModalStarted even when MessageBox throws; copying is deleted so that each phase ends once.
class ModalPhase {
public:
    ModalPhase() { platform::forms::Application().ModalStarted(); }
    ~ModalPhase() { platform::forms::Application().ModalFinished(); }
    ModalPhase(const ModalPhase&) = delete;
    ModalPhase& operator=(const ModalPhase&) = delete;
};

}  // namespace

void TQNVclfn::Prompt(std::string_view text) {
    ShowMessageBox(text, ShowDialogStr().PromptCaption(), platform::MB_OK | platform::MB_ICONINFORMATION);
}

bool TQNVclfn::Confirm(std::string_view text) { return ConfirmEx(text, false, 1) == platform::IDYES; }

int TQNVclfn::ConfirmEx(std::string_view text, bool withCancel, int32_t kind) {
    return ShowMessageBox(text, ShowDialogStr().ConfirmCaption(), ConfirmFlags(withCancel, kind));
}

uint32_t TQNVclfn::ConfirmFlags(bool withCancel, int32_t kind) {
    // Example: withCancel true and kind 3 give MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3,
    // so Cancel is the default button; kind 1 adds no default flag, which leaves Yes as the
    // default.
    uint32_t flags = (withCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO) | platform::MB_ICONQUESTION;
    switch (kind) {
        case 2: flags |= platform::MB_DEFBUTTON2; break;
        case 3: flags |= platform::MB_DEFBUTTON3; break;
        case 4: flags |= platform::MB_DEFBUTTON4; break;
        default: break;
    }
    return flags;
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    ModalPhase phase;
    return QNApplication().MessageBox(text, caption, flags);
}

}  // namespace qnutils
