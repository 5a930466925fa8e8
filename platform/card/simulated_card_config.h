#pragma once
// How a simulated card behaves: how long its firmware takes to become
// ready, when a VGA source appears, and the frames it delivers.

#include <cstdint>

namespace platform::card {

struct SimulatedCardConfig {
    // A count that never runs out: the ready word or the source never comes.
    static constexpr uint32_t kNever = UINT32_MAX;

    int cards = 1;  // cards 0 .. cards - 1 exist
    // Reads of the handshake word after the firmware starts that still find
    // it not ready; the next one finds the ready word.
    uint32_t handshakeReadsBeforeReady = 1;
    // Polls of the source status after set-up that find no source.
    uint32_t sourcePollsBeforePresent = 0;
    // The frame buffer's physical address, as the driver reports it.
    uint32_t frameBufferAddress = 0x8F000000;
    int frameWidth = 1024;
    int frameHeight = 768;
    // Keep every control for Calls(). A card that serves a long-running
    // program keeps none, so that its memory does not grow per frame.
    bool logCalls = true;
};

}  // namespace platform::card
