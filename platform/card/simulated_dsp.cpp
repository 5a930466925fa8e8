/*
 * Plays the firmware side of the card_controls.h protocol for one card and refuses, with an errno
 * and a reason, every control that breaks it. Control checks the shape of a control's buffers and
 * dispatches it. The pre-load steps move stage_ from Reset to Loading to Running, and memory reads
 * and writes are accepted only while Loading. The mailbox handlers keep the handshake flags
 * ready_, answered_ and setUp_, together with the posting_ state of the one command in flight. A
 * command must go command word, parameters, notify, posted word, in that order; GetData delivers
 * test-picture frames only after the set-up command's posted word has been accepted.
 */
#include "platform/card/simulated_dsp.h"

#include "platform/base/byte_order.h"
#include "platform/card/card_controls.h"
#include "platform/card/card_test_picture.h"

#include <cerrno>

namespace platform::card {
namespace {

// Records the reason for the back end's Refusals() and returns the error with nothing delivered.
ControlResult Refuse(int error, const char* why, std::string* refusal) {
    *refusal = why;
    return {error, 0};
}

// Used for the controls that take no buffers: both sizes must be exactly as given.
bool Sized(std::span<const uint8_t> input, size_t inputSize, std::span<uint8_t> output, size_t outputSize) {
    return input.size() == inputSize && output.size() == outputSize;
}

// The address widens to 64 bits, so the sum cannot wrap. For example, 0xFFFFFFF0 with length 16
// reaches exactly 2^32 and passes, while length 17 fails.
bool FitsAddressSpace(uint32_t address, uint64_t length) { return address + length <= (uint64_t{1} << 32); }

// The mailbox rows a host may read, and those it may write: an access
// starts at a row and stays inside it.
bool MailboxReadable(uint32_t offset, uint32_t length) {
    // A parameters read may take 4, 8 or 12 bytes. Every other row is exactly one word. The source
    // status row can be read but not written by the host.
    if (length == 0 || length % 4 != 0) return false;
    if (offset == kParametersOffset) return length <= kParametersSize;
    return (offset == kHandshakeOffset || offset == kSourceStatusOffset || offset == kCommandOffset) && length == 4;
}

bool MailboxWritable(uint32_t offset, uint32_t length) {
    // A parameters write must be the exact size of one command's block, either the 12-byte set-up
    // block or the 4-byte format word.
    if (offset == kParametersOffset) return length == kSetupBlockSize || length == kFormatWordSize;
    return (offset == kHandshakeOffset || offset == kCommandOffset) && length == 4;
}

}  // namespace

// The whole access must lie inside a single range, so one that spans two adjacent ranges is
// refused. The bounds are tested by subtraction, so nothing overflows. A zero length passes at any
// address inside a range but not at an address equal to the range's end.
bool InDspMemoryMap(uint32_t address, uint64_t length) {
    for (const DspMemoryRange& range : kDspMemoryMap) {
        if (address >= range.start && address - range.start < range.size &&
            length <= range.size - (address - range.start)) {
            return true;
        }
    }
    return false;
}

SimulatedDsp::SimulatedDsp(const SimulatedCardConfig& config) : config_(config) {}

ControlResult SimulatedDsp::Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                                    std::string* refusal) {
    // Bare means no input and no output, which is what the pre-load, start and test controls
    // require.
    const bool bare = Sized(input, 0, output, 0);
    switch (code) {
    case control::kWriteMemory:
        return output.empty() ? WriteMemory(input, refusal) : Refuse(EINVAL, "memory write with output", refusal);
    case control::kReadMemory:
        return ReadMemory(input, output, refusal);
    case control::kPreLoad1:
        if (!bare) return Refuse(EINVAL, "pre-load step with buffers", refusal);
        // The first step resets the card whatever it was doing.
        stage_ = Stage::Reset;
        ready_ = answered_ = setUp_ = false;
        handshakeReads_ = sourcePolls_ = 0;
        posting_ = Posting::None;
        return {};
    case control::kPreLoad2:
        // The stages must go PreLoad1, PreLoad2, StartFirmware, in that order. A repeated or
        // skipped step fails with EPROTO.
        return bare ? StepTo(Stage::Reset, Stage::Loading, refusal)
                    : Refuse(EINVAL, "pre-load step with buffers", refusal);
    case control::kStartFirmware:
        return bare ? StepTo(Stage::Loading, Stage::Running, refusal)
                    : Refuse(EINVAL, "firmware start with buffers", refusal);
    case control::kTestDevice:
        return bare ? ControlResult{} : Refuse(EINVAL, "device test with buffers", refusal);
    case control::kReadMailbox:
        return ReadMailbox(input, output, refusal);
    case control::kWriteMailbox:
        return output.empty() ? WriteMailbox(input, refusal) : Refuse(EINVAL, "mailbox write with output", refusal);
    case control::kFrameBufferAddress:
        return input.empty() ? FrameBufferAddress(output, refusal)
                             : Refuse(EINVAL, "frame buffer address with input", refusal);
    case control::kGetData:
        return input.empty() ? GetData(output, refusal) : Refuse(EINVAL, "data read with input", refusal);
    case control::kNotifyCommand:
        return output.empty() ? NotifyCommand(input, refusal) : Refuse(EINVAL, "notify with output", refusal);
    default:
        return Refuse(ENOTTY, "unknown control code", refusal);
    }
}

ControlResult SimulatedDsp::StepTo(Stage from, Stage to, std::string* refusal) {
    if (stage_ != from) return Refuse(EPROTO, "load step out of order", refusal);
    stage_ = to;
    return {};
}

ControlResult SimulatedDsp::WriteMemory(std::span<const uint8_t> input, std::string* refusal) {
    // The length word must equal the bytes that follow it. For example, 8 header bytes plus 16
    // data bytes need a length of 16.
    if (input.size() < 8 || input.size() - 8 != ReadLe32(input.data() + 4)) {
        return Refuse(EINVAL, "memory write length does not match its bytes", refusal);
    }
    const uint32_t address = ReadLe32(input.data());
    // The checks run in a fixed order: shape, 2^32 limit, memory map, then stage. So a write
    // outside the map reports EFAULT even when the card is not loading.
    if (!FitsAddressSpace(address, input.size() - 8)) return Refuse(EINVAL, "memory write past 2^32", refusal);
    if (!InDspMemoryMap(address, input.size() - 8)) return Refuse(EFAULT, "memory write where the card has none", refusal);
    if (stage_ != Stage::Loading) return Refuse(EPROTO, "memory write outside loading", refusal);
    memory_.Write(address, input.subspan(8));
    return {};
}

ControlResult SimulatedDsp::ReadMemory(std::span<const uint8_t> input, std::span<uint8_t> output,
                                       std::string* refusal) {
    // The third input word must be zero.
    if (input.size() != 12 || ReadLe32(input.data() + 8) != 0) return Refuse(EINVAL, "memory read input", refusal);
    const uint32_t address = ReadLe32(input.data());
    const uint32_t length = ReadLe32(input.data() + 4);
    // The length is widened so that a length near 2^32 cannot wrap the expected size.
    if (output.size() != uint64_t{length} + 8) return Refuse(EINVAL, "memory read output size", refusal);
    if (!FitsAddressSpace(address, length)) return Refuse(EINVAL, "memory read past 2^32", refusal);
    if (!InDspMemoryMap(address, length)) return Refuse(EFAULT, "memory read where the card has none", refusal);
    if (stage_ != Stage::Loading) return Refuse(EPROTO, "memory read outside loading", refusal);
    // The reply repeats the address and length in front of the data, which is why the data starts
    // at byte 8.
    WriteLe32(output.data(), address);
    WriteLe32(output.data() + 4, length);
    memory_.Read(address, output.subspan(8));
    return {0, output.size()};
}

ControlResult SimulatedDsp::ReadMailbox(std::span<const uint8_t> input, std::span<uint8_t> output,
                                        std::string* refusal) {
    if (input.size() != 12 || ReadLe32(input.data()) != kMailboxAddress) {
        return Refuse(EINVAL, "mailbox read input", refusal);
    }
    const uint32_t offset = ReadLe32(input.data() + 4);
    const uint32_t length = ReadLe32(input.data() + 8);
    // For example, reading the 12-byte parameters row takes input (kMailboxAddress, 0x98, 12) and
    // an output of 16 bytes.
    if (!MailboxReadable(offset, length) || output.size() != length + 4) {
        return Refuse(EINVAL, "mailbox read outside the mailbox's words", refusal);
    }
    // The firmware answers the host's polls: the ready word after the
    // configured number of handshake reads, the source after the configured
    // number of status polls.
    if (stage_ == Stage::Running && offset == kHandshakeOffset && !ready_) {
        // With the default count of 1, the first handshake read in Running counts and returns the
        // old word. The second read stores the ready word and returns it, because the update
        // happens before the read.
        if (handshakeReads_ >= config_.handshakeReadsBeforeReady) {
            memory_.WriteWord(kMailboxAddress + kHandshakeOffset, kFirmwareReady);
            ready_ = true;
        } else {
            ++handshakeReads_;
        }
    }
    // The source is only polled after set-up. Once it is present, further polls change nothing.
    if (setUp_ && offset == kSourceStatusOffset &&
        memory_.ReadWord(kMailboxAddress + kSourceStatusOffset) != kSourcePresent) {
        if (sourcePolls_ >= config_.sourcePollsBeforePresent) {
            memory_.WriteWord(kMailboxAddress + kSourceStatusOffset, kSourcePresent);
        } else {
            ++sourcePolls_;
        }
    }
    // The reply's first word is the offset, followed by the row's bytes.
    WriteLe32(output.data(), offset);
    memory_.Read(kMailboxAddress + offset, output.subspan(4));
    return {0, output.size()};
}

ControlResult SimulatedDsp::WriteMailbox(std::span<const uint8_t> input, std::string* refusal) {
    if (input.size() < 12 || ReadLe32(input.data()) != kMailboxAddress) {
        return Refuse(EINVAL, "mailbox write input", refusal);
    }
    const uint32_t offset = ReadLe32(input.data() + 4);
    const uint32_t length = ReadLe32(input.data() + 8);
    // The 12-byte header has already been checked, so the subtraction cannot wrap. The rest must
    // be exactly `length` bytes in a row the host may write.
    if (input.size() - 12 != length || !MailboxWritable(offset, length)) {
        return Refuse(EINVAL, "mailbox write outside the host's words", refusal);
    }
    const std::span<const uint8_t> bytes = input.subspan(12);
    ControlResult result;
    // The handshake and command rows are 4 bytes long, so one word is read from each.
    if (offset == kHandshakeOffset) {
        result = WriteHandshake(ReadLe32(bytes.data()), refusal);
    } else if (offset == kCommandOffset) {
        result = WriteCommand(ReadLe32(bytes.data()), refusal);
    } else {
        result = WriteParameters(bytes, refusal);
    }
    // Memory changes only when the write is accepted, so a refused write leaves the mailbox as it
    // was.
    if (result.error == 0) {
        memory_.Write(kMailboxAddress + offset, bytes);
        // Taking a posted command, the firmware shows that it is ready for
        // the next one.
        if (offset == kHandshakeOffset && ReadLe32(bytes.data()) == kCommandPosted) {
            memory_.WriteWord(kMailboxAddress + kHandshakeOffset, kFirmwareReady);
        }
    }
    return result;
}

ControlResult SimulatedDsp::WriteHandshake(uint32_t word, std::string* refusal) {
    switch (word) {
    case kHostLoading:
        if (stage_ != Stage::Loading) return Refuse(EPROTO, "loading word outside loading", refusal);
        return {};
    case kHostAnswer:
        // The host may answer only after the firmware has stored the ready word, that is, after
        // enough handshake reads in Running.
        if (stage_ != Stage::Running || memory_.ReadWord(kMailboxAddress) != kFirmwareReady) {
            return Refuse(EPROTO, "answer without the ready word", refusal);
        }
        answered_ = true;
        return {};
    case kCommandPosted:
        // The posted word completes the sequence command, parameters, notify. Only a completed
        // set-up command enables data reads.
        if (posting_ != Posting::Notified) return Refuse(EPROTO, "posted word before the notification", refusal);
        if (postedCommand_ == kSetupCommand) setUp_ = true;
        posting_ = Posting::None;
        return {};
    default:
        return Refuse(EPROTO, "unknown handshake word", refusal);
    }
}

ControlResult SimulatedDsp::WriteCommand(uint32_t command, std::string* refusal) {
    if (!answered_) return Refuse(EPROTO, "command before the handshake", refusal);
    // Only one command can be in flight; it is cleared by the posted word.
    if (posting_ != Posting::None) return Refuse(EPROTO, "command while another is being posted", refusal);
    if (command != kSetupCommand && command != kSetFormatCommand) return Refuse(EPROTO, "unknown command", refusal);
    posting_ = Posting::Command;
    postedCommand_ = command;
    return {};
}

ControlResult SimulatedDsp::WriteParameters(std::span<const uint8_t> parameters, std::string* refusal) {
    if (posting_ != Posting::Command) return Refuse(EPROTO, "parameters without a command", refusal);
    // The expected size follows the posted command: 12 bytes for set-up and 4 for the format word.
    const size_t expected = postedCommand_ == kSetupCommand ? kSetupBlockSize : kFormatWordSize;
    if (parameters.size() != expected) return Refuse(EPROTO, "parameters of the wrong size for the command", refusal);
    // The set-up block's third word must be the frame-buffer address that the driver reports.
    if (postedCommand_ == kSetupCommand && ReadLe32(parameters.data() + 8) != config_.frameBufferAddress) {
        return Refuse(EPROTO, "set-up block without the frame buffer address", refusal);
    }
    posting_ = Posting::Parameters;
    // The notify control that follows must repeat this word.
    postedFirstWord_ = ReadLe32(parameters.data());
    return {};
}

ControlResult SimulatedDsp::NotifyCommand(std::span<const uint8_t> input, std::string* refusal) {
    if (input.size() != 4) return Refuse(EINVAL, "notify input size", refusal);
    if (posting_ != Posting::Parameters) return Refuse(EPROTO, "notify without posted parameters", refusal);
    // For example, after a 12-byte set-up block, the notify input must equal the block's first 4
    // bytes.
    if (ReadLe32(input.data()) != postedFirstWord_) return Refuse(EPROTO, "notify of another word", refusal);
    posting_ = Posting::Notified;
    return {};
}

ControlResult SimulatedDsp::FrameBufferAddress(std::span<uint8_t> output, std::string* refusal) {
    if (output.size() != 8) return Refuse(EINVAL, "frame buffer address output size", refusal);
    // The address becomes available once the host has answered the ready word. The second output
    // word is always 0.
    if (!answered_) return Refuse(EPROTO, "frame buffer address before the handshake", refusal);
    WriteLe32(output.data(), config_.frameBufferAddress);
    WriteLe32(output.data() + 4, 0);
    return {0, output.size()};
}

ControlResult SimulatedDsp::GetData(std::span<uint8_t> output, std::string* refusal) {
    // The frame is width * height * 3 bytes, and a larger buffer is accepted. At 1024 x 768 that
    // is 2359296 pixel bytes, and 2359308 bytes are delivered with the header.
    const size_t pixels = static_cast<size_t>(config_.frameWidth) * config_.frameHeight * 3;
    // The size is checked before the set-up state, so a buffer that is too small reports EINVAL
    // even before set-up.
    if (output.size() < kFrameHeaderSize + pixels) return Refuse(EINVAL, "data buffer smaller than a frame", refusal);
    if (!setUp_) return Refuse(EPROTO, "data read before set-up", refusal);
    // Frames are numbered from 0. The number goes into the third header word and is also what the
    // picture shows.
    const uint32_t number = frames_++;
    WriteLe32(output.data(), static_cast<uint32_t>(config_.frameWidth));
    WriteLe32(output.data() + 4, static_cast<uint32_t>(config_.frameHeight));
    WriteLe32(output.data() + 8, number);
    CardTestPicture::Paint(number, config_.frameWidth, config_.frameHeight,
                           output.subspan(kFrameHeaderSize, pixels));
    return {0, kFrameHeaderSize + pixels};
}

}  // namespace platform::card
