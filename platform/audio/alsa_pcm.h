#pragma once
// AlsaPcm: an ALSA playback or capture device opened non-blocking for one
// PcmFormat, closed by the destructor. Private to the audio stand-in
// (WaveOutput plays on it, WaveIn records from it); ALSA's header stays in
// alsa_pcm.cpp.
//
// One thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/pcm_format.h"

struct _snd_pcm;

namespace platform {

enum class PcmDirection { Playback, Capture };

class AlsaPcm {
public:
    // Opens `device` (an ALSA PCM name: "default", "plughw:0,0",
    // "file:'/tmp/out.raw',raw", ...) for interleaved playback or capture of
    // `format` with about `bufferMs` of device buffer. Null, with `why` set
    // and ALSA's negative error number in `error` (when given), when the
    // device cannot be opened or does not take the format.
    static std::unique_ptr<AlsaPcm> Open(const std::string& device, const PcmFormat& format, uint32_t bufferMs,
                                         std::string& why, PcmDirection direction = PcmDirection::Playback,
                                         int* error = nullptr);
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

    // Capture: reads up to `frames` frames without waiting. The frames read
    // (0 when none are there yet; an overrun is recovered from and reads
    // nothing), or -1 with `why` set when the device failed.
    long Read(uint8_t* data, size_t frames, std::string& why);
    // Capture: starts; stops, dropping what was captured, ready to start
    // again. 0 or ALSA's negative error number.
    int Start();
    int Stop();

private:
    explicit AlsaPcm(_snd_pcm* pcm) : pcm_(pcm) {}

    _snd_pcm* pcm_;
};

}  // namespace platform
