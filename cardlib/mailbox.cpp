/*
 * Packs mailbox reads and writes into driver control requests. Each request begins with three
 * little-endian 32-bit words: the mailbox address, the offset and the byte count. A write appends
 * its bytes after them. A read takes the reply's data from the reply's fifth byte onward. The word
 * calls wrap these two for a single little-endian 32-bit value.
 */
#include "cardlib/mailbox.h"

#include "cardlib/driver_control.h"
#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"

#include <algorithm>
#include <vector>

namespace cardlib {

namespace card = platform::card;

int mbox_write(int device, uint32_t offset, std::span<const uint8_t> data) {
    // {mailbox address, offset, length, then the bytes}
    std::vector<uint8_t> input(12 + data.size());
    platform::WriteLe32(input.data(), card::kMailboxAddress);
    platform::WriteLe32(input.data() + 4, offset);
    platform::WriteLe32(input.data() + 8, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), input.begin() + 12);
    return SendControl(device, card::control::kWriteMailbox, input);
}

int mbox_read(int device, uint32_t offset, std::span<uint8_t> destination) {
    uint8_t input[12];
    platform::WriteLe32(input, card::kMailboxAddress);
    platform::WriteLe32(input + 4, offset);
    platform::WriteLe32(input + 8, static_cast<uint32_t>(destination.size()));
    // The reply carries the data from byte 4.
    std::vector<uint8_t> output(destination.size() + 4);
    const int error = SendControl(device, card::control::kReadMailbox, input, output);
    // On an error the destination keeps its earlier contents.
    if (error == 0) std::copy(output.begin() + 4, output.end(), destination.begin());
    return error;
}

int MailboxWriteWord(int device, uint32_t offset, uint32_t word) {
    uint8_t bytes[4];
    // The word goes out in little-endian order, so 0x12345678 is sent as bytes 78 56 34 12.
    platform::WriteLe32(bytes, word);
    return mbox_write(device, offset, bytes);
}

int mbox_read_word(int device, uint32_t offset, uint32_t* word) {
    uint8_t bytes[4];
    const int error = mbox_read(device, offset, bytes);
    // `*word` is left unchanged when the read fails.
    if (error == 0) *word = platform::ReadLe32(bytes);
    return error;
}

}  // namespace cardlib
