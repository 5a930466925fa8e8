#pragma once
// The mailbox that host and firmware share in DSP memory
// (platform/card/card_controls.h), read and written through the driver.
// Each call returns 0 or an errno.

#include <cstdint>
#include <span>

namespace cardlib {

int MailboxWrite(int device, uint32_t offset, std::span<const uint8_t> data);
int MailboxRead(int device, uint32_t offset, std::span<uint8_t> destination);
int MailboxWriteWord(int device, uint32_t offset, uint32_t word);
int MailboxReadWord(int device, uint32_t offset, uint32_t* word);

}  // namespace cardlib
