// dsp_setup and dsp_setfmt: the handshake with the firmware and the two
// commands.
#include "cardlib/command_posting.h"
#include "cardlib/driver_control.h"
#include "cardlib/export_guard.h"
#include "cardlib/mailbox.h"
#include "cardlib/wendrick.h"
#include "platform/base/byte_order.h"
#include "platform/base/tick.h"
#include "platform/card/card_controls.h"

#include <cerrno>
#include <cstdio>

namespace card = platform::card;

namespace {

constexpr uint32_t kPollMs = 50;

// Waits for the firmware's ready word: 0, -1 on time-out (or a negative
// time-out), or the errno of a failed read.
int AwaitReady(int device, int timeoutMs) {
    std::fprintf(stderr, "waiting for MSMSG_STTS_SISREADY\n");
    // 64 bits, so that no time-out overflows as it counts down.
    int64_t remaining = timeoutMs;
    bool timedOut = false;
    uint32_t word = 0;
    if (const int error = cardlib::mbox_read_word(device, card::kHandshakeOffset, &word); error != 0) return error;
    while (word != card::kFirmwareReady) {
        platform::SleepMs(kPollMs);
        remaining -= kPollMs;
        if (remaining <= 0) {
            timedOut = true;
            break;
        }
        if (const int error = cardlib::mbox_read_word(device, card::kHandshakeOffset, &word); error != 0) {
            return error;
        }
    }
    if (timedOut || timeoutMs < 0) {
        std::fprintf(stderr, "\t TIMEOUT\n");
        return -1;
    }
    return 0;
}

int Setup(int device, int timeoutMs, uint32_t block[3]) {
    if (const int result = AwaitReady(device, timeoutMs); result != 0) return result;
    if (const int error = cardlib::MailboxWriteWord(device, card::kHandshakeOffset, card::kHostAnswer); error != 0) {
        return error;
    }
    uint8_t address[8];
    if (const int error = cardlib::SendControl(device, card::control::kFrameBufferAddress, {}, address); error != 0) {
        return error;
    }
    block[2] = platform::ReadLe32(address);
    // The address is 32 bits whatever the host's pointers are.
    std::fprintf(stderr, "get PHY addr=%08X\n", block[2]);
    uint8_t parameters[card::kSetupBlockSize];
    for (int i = 0; i < 3; ++i) platform::WriteLe32(parameters + 4 * i, block[i]);
    if (const int error = cardlib::PostCommand(device, card::kSetupCommand, parameters); error != 0) return error;
    std::fprintf(stderr, "setup ok\n");
    return 0;
}

}  // namespace

extern "C" int dsp_setup(int device, int timeoutMs, uint32_t block[3]) {
    if (block == nullptr) return EINVAL;
    return cardlib::Guarded(ENOMEM, [&] { return Setup(device, timeoutMs, block); });
}

extern "C" int dsp_setfmt(int device, uint32_t format) {
    uint8_t parameters[card::kFormatWordSize];
    platform::WriteLe32(parameters, format);
    return cardlib::Guarded(ENOMEM, [&] { return cardlib::PostCommand(device, card::kSetFormatCommand, parameters); });
}
