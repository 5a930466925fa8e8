/*
 * Logs each message box, then takes its answer from the newest interceptor when that one answers,
 * else from the current back end, which is given the owner's peer.
 */
#include "platform/forms/message_dialog.h"

#include <optional>
#include <string>

#include "platform/base/debug_output.h"
#include "platform/base/message_box_interceptor.h"
#include "platform/forms/forms_backend.h"
#include "platform/forms/tform.h"

namespace platform::forms {

int MessageDialog(TForm* owner, std::string_view text, std::string_view caption, uint32_t flags) {
    const std::string captionText(caption);
    const std::string boxText(text);
    DebugOutput("box: " + captionText + ": " + boxText);
    // The owner reaches the interceptor only as an integer identity, alongside the texts and
    // flags.
    const MessageBoxCall call{reinterpret_cast<std::uintptr_t>(owner), boxText, captionText, flags};
    if (const std::optional<int> answer = InterceptMessageBox(call)) return *answer;
    // A null owner passes a null peer to the back end.
    ControlPeer* ownerPeer = owner != nullptr ? owner->Peer() : nullptr;
    return CurrentFormsBackend().MessageBox(ownerPeer, boxText, captionText, flags);
}

}  // namespace platform::forms
