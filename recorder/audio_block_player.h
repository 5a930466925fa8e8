#pragma once
// AudioBlockPlayer: plays the audio blocks that arrive from the capture
// server (PlayAudioBlock) on the wave output device: PCM, 44,100 samples a
// second, 2 channels, 16 bits. The device (platform::WaveOutput, named by
// KVD_AUDIO_DEVICE) is opened at the first block and kept until the player
// is destroyed; each block is copied and played exactly its own size,
// rounded down to whole samples, after the blocks before it.
//
// The receive thread never waits on the device and never shows a message
// box: a device that cannot be opened or written to is logged once
// ("Failed to open waveform output device." and the reason); the blocks it
// cannot take are lost.
//
// Threads: PlayAudioBlock on the receive thread; construction and
// destruction on the owner's, while no block is being played.

#include <memory>
#include <mutex>
#include <span>

#include "common/log_file.h"
#include "platform/audio/wave_output.h"

namespace recorder {

class AudioBlockPlayer {
public:
    static constexpr platform::PcmFormat kFormat{44100, 2, 16};

    // `log` may be null; `options` choose the device and the queue (their
    // report is replaced by the log line).
    explicit AudioBlockPlayer(common::LogFile* log, platform::WaveOutput::Options options = {});
    ~AudioBlockPlayer();

    void PlayAudioBlock(std::span<const uint8_t> block);

    // Waits until every block so far has reached the device (tests).
    bool WaitUntilHandedOver(uint32_t timeoutMs);

private:
    common::LogFile* log_;
    platform::WaveOutput::Options options_;
    std::mutex mutex_;
    std::unique_ptr<platform::WaveOutput> output_;
};

}  // namespace recorder
