#pragma once
// The mailbox that host and firmware share in DSP memory
// (platform/card/card_controls.h), read and written through the driver.
// Each call returns 0 or an errno.

#include <cstdint>
#include <span>

namespace cardlib {

int mbox_write(int device, uint32_t offset, std::span<const uint8_t> data);
int mbox_read(int device, uint32_t offset, std::span<uint8_t> destination);
int MailboxWriteWord(int device, uint32_t offset, uint32_t word);
int mbox_read_word(int device, uint32_t offset, uint32_t* word);

}  // namespace cardlib
