#include "cardlib/command_posting.h"

#include "cardlib/driver_control.h"
#include "cardlib/mailbox.h"
#include "platform/card/card_controls.h"

#include <mutex>

namespace cardlib {
namespace {

namespace card = platform::card;

// Made before the library's first call and gone after its last.
std::mutex g_formatLock;

}  // namespace

int PostCommand(int device, uint32_t command, std::span<const uint8_t> parameters) {
    std::lock_guard lock(g_formatLock);
    if (const int error = MailboxWriteWord(device, card::kCommandOffset, command); error != 0) return error;
    if (const int error = mbox_write(device, card::kParametersOffset, parameters); error != 0) return error;
    // The firmware learns of the command from the mailbox; the driver's
    // notification may fail without harm.
    SendControl(device, card::control::kNotifyCommand, parameters.first(4));
    return MailboxWriteWord(device, card::kHandshakeOffset, card::kCommandPosted);
}

}  // namespace cardlib
