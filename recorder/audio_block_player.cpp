/*
 * Opens the wave output at the first block, under the mutex, and hands each block to it.
 * WaitUntilHandedOver is true at once when no block has arrived. The device's reports become log
 * lines when there is a log.
 */
#include "recorder/audio_block_player.h"

namespace recorder {

AudioBlockPlayer::AudioBlockPlayer(common::LogFile* log, platform::WaveOutput::Options options)
    : log_(log), options_(std::move(options)) {
    options_.report = [this](const std::string& text) {
        if (log_) log_->Write("%s", text.c_str());
    };
}

AudioBlockPlayer::~AudioBlockPlayer() = default;

void AudioBlockPlayer::PlayAudioBlock(std::span<const uint8_t> block) {
    std::lock_guard lock(mutex_);
    if (!output_) output_ = std::make_unique<platform::WaveOutput>(kFormat, options_);
    output_->Play(block);
}

bool AudioBlockPlayer::WaitUntilHandedOver(uint32_t timeoutMs) {
    std::lock_guard lock(mutex_);
    return !output_ || output_->WaitUntilHandedOver(timeoutMs);
}

}  // namespace recorder
