#pragma once
// One simulated card: its DSP memory and a strict model of its driver and
// firmware. Every control is checked against the sizes, mailbox offsets and
// order that the driver and firmware fix (card_controls.h); anything else
// is refused with an errno and changes nothing:
//
// - EINVAL: a buffer size, mailbox address or offset, or memory range that
//   the control does not take; ENOTTY: an unknown code;
// - EFAULT: a memory write or read that does not lie inside one range of
//   the card's memory map (kDspMemoryMap), so a firmware file cannot make
//   the card hold more than the card has;
// - EPROTO: a control out of order. Loading is PreLoad1, PreLoad2, the
//   handshake word kHostLoading and the memory writes and read-backs;
//   StartFirmware starts the firmware, which shows kFirmwareReady after
//   `handshakeReadsBeforeReady` reads of the handshake word. The host
//   answers kHostAnswer, may then ask for the frame buffer address and post
//   commands, word by word: command, its parameters (12 bytes for set-up,
//   word 2 the frame buffer address; 4 for set format), NotifyCommand with
//   the first parameter word, kCommandPosted. The firmware takes the command
//   and shows kFirmwareReady again. Frames come only after a set-up.
//
// Not thread-safe: SimulatedCard locks around it.

#include "platform/card/card_device.h"
#include "platform/card/simulated_card_config.h"
#include "platform/card/sparse_dsp_memory.h"

#include <string>

namespace platform::card {

// A range of DSP addresses the card has memory at.
struct DspMemoryRange {
    uint32_t start;
    uint32_t size;
};

// The card's memory: the DSP's internal RAM (256 KiB) and its SDRAM (32 MiB;
// the mailbox lies in its last megabyte).
inline constexpr DspMemoryRange kDspMemoryMap[] = {{0x00000000, 0x00040000}, {0x80000000, 0x02000000}};

// Whether `length` bytes from `address` lie inside one range of the map
// (an empty access: `address` inside one).
bool InDspMemoryMap(uint32_t address, uint64_t length);

class SimulatedDsp {
public:
    explicit SimulatedDsp(const SimulatedCardConfig& config);

    // Carries out one control. A refused control leaves why in *refusal.
    ControlResult Control(uint32_t code, std::span<const uint8_t> input, std::span<uint8_t> output,
                          std::string* refusal);

    const SparseDspMemory& Memory() const { return memory_; }
    uint32_t FramesDelivered() const { return frames_; }
    // The size of the frames delivered from now on.
    void SetFrameSize(int width, int height) {
        config_.frameWidth = width;
        config_.frameHeight = height;
    }

private:
    enum class Stage { Idle, Reset, Loading, Running };
    enum class Posting { None, Command, Parameters, Notified };

    ControlResult WriteMemory(std::span<const uint8_t> input, std::string* refusal);
    ControlResult ReadMemory(std::span<const uint8_t> input, std::span<uint8_t> output, std::string* refusal);
    ControlResult ReadMailbox(std::span<const uint8_t> input, std::span<uint8_t> output, std::string* refusal);
    ControlResult WriteMailbox(std::span<const uint8_t> input, std::string* refusal);
    ControlResult WriteHandshake(uint32_t word, std::string* refusal);
    ControlResult WriteCommand(uint32_t command, std::string* refusal);
    ControlResult WriteParameters(std::span<const uint8_t> parameters, std::string* refusal);
    ControlResult NotifyCommand(std::span<const uint8_t> input, std::string* refusal);
    ControlResult FrameBufferAddress(std::span<uint8_t> output, std::string* refusal);
    ControlResult GetData(std::span<uint8_t> output, std::string* refusal);
    ControlResult StepTo(Stage from, Stage to, std::string* refusal);

    SimulatedCardConfig config_;
    SparseDspMemory memory_;
    Stage stage_ = Stage::Idle;
    uint32_t handshakeReads_ = 0;
    uint32_t sourcePolls_ = 0;
    bool ready_ = false;     // the firmware has shown the ready word since it started
    bool answered_ = false;  // the host answered it
    bool setUp_ = false;
    Posting posting_ = Posting::None;
    uint32_t postedCommand_ = 0;
    uint32_t postedFirstWord_ = 0;
    uint32_t frames_ = 0;
};

}  // namespace platform::card
