#pragma once
// AlsaPcm: an ALSA playback device opened non-blocking for one PcmFormat,
// closed by the destructor. Private to the audio stand-in (WaveOutput uses
// it); ALSA's header stays in alsa_pcm.cpp.
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/pcm_format.h"

struct _snd_pcm;

namespace platform {

class AlsaPcm {
public:
    // Opens `device` (an ALSA PCM name: "default", "plughw:0,0",
    // "file:'/tmp/out.raw',raw", ...) for interleaved playback of `format`
    // with about `bufferMs` of device buffer. Null, and `why` set, when the
    // device cannot be opened or does not take the format.
    static std::unique_ptr<AlsaPcm> Open(const std::string& device, const PcmFormat& format, uint32_t bufferMs,
                                         std::string& why);
    // Drops what the device has not played yet and closes it.
    ~AlsaPcm();
    AlsaPcm(const AlsaPcm&) = delete;
    AlsaPcm& operator=(const AlsaPcm&) = delete;

    // Writes up to `frames` frames without waiting. The frames taken (0 when
    // the device buffer is full), or -1 with `why` set when the device failed
    // and could not be recovered. An underrun is recovered from silently.
    long Write(const uint8_t* data, size_t frames, std::string& why);
    // Waits at most `timeoutMs` until the device has room.
    void WaitForRoom(int timeoutMs);

private:
    explicit AlsaPcm(_snd_pcm* pcm) : pcm_(pcm) {}

    _snd_pcm* pcm_;
};

}  // namespace platform
