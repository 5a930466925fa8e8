#pragma once
// Profile streams for tests of the media stand-in, built directly from the
// model (the recorder builds its own from codec formats).

#include <cstdint>

#include "platform/media/wm_profile.h"

namespace mediatest {

platform::WmStreamConfig VideoStream(uint16_t number, uint32_t fourCC, int32_t width, int32_t height,
                                     uint32_t bitrate = 262144, uint32_t fps = 30);
platform::WmStreamConfig AudioStream(uint16_t number, uint32_t sampleRate, uint16_t channels,
                                     uint32_t bitrate = 32000);
platform::WmProfile Profile(std::initializer_list<platform::WmStreamConfig> streams);

}  // namespace mediatest
