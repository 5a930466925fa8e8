#pragma once
// Posting a command to the card's firmware: the command word, its
// parameters, the driver's notification with the first parameter word, and
// the posted word in the handshake. Postings hold the library's one format
// lock, so the words of two commands never interleave, whichever threads
// post them.

#include <cstdint>
#include <span>

namespace cardlib {

// 0, or the errno of the first mailbox write that failed (the notification's
// own result is not looked at). `parameters` holds at least 4 bytes.
int PostCommand(int device, uint32_t command, std::span<const uint8_t> parameters);

}  // namespace cardlib
