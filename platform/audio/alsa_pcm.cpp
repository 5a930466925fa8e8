#include "platform/audio/alsa_pcm.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/base/debug_output.h"

namespace platform {
namespace {

// ALSA prints its own diagnostics to stderr; they go to the debug output
// instead, since every failure also comes back as a result.
void AlsaErrorToDebugOutput(const char* file, int line, const char* function, int error, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    DebugOutput(std::string("alsa: ") + function + ": " + text);
}

}  // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::Open(const std::string& device, const PcmFormat& format, uint32_t bufferMs,
                                       std::string& why, PcmDirection direction, int* error) {
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    snd_pcm_format_t sampleFormat;
    switch (format.bitsPerSample) {
    case 8: sampleFormat = SND_PCM_FORMAT_U8; break;
    case 16: sampleFormat = SND_PCM_FORMAT_S16_LE; break;
    default:
        why = "unsupported sample size " + std::to_string(format.bitsPerSample);
        code = -EINVAL;
        return nullptr;
    }
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(AlsaErrorToDebugOutput); });
    snd_pcm_t* pcm = nullptr;
    const snd_pcm_stream_t stream =
        direction == PcmDirection::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    code = snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK);
    if (code < 0) {
        why = "cannot open " + device + ": " + snd_strerror(code);
        return nullptr;
    }
    std::unique_ptr<AlsaPcm> result(new AlsaPcm(pcm));
    // Resampling in ALSA's plug layer lets a device of another rate play the
    // blocks anyway.
    code = snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                              format.samplesPerSecond, 1, bufferMs * 1000u);
    if (code < 0) {
        why = "cannot configure " + device + ": " + snd_strerror(code);
        return nullptr;
    }
    return result;
}

AlsaPcm::~AlsaPcm() { snd_pcm_close(pcm_); }

long AlsaPcm::Write(const uint8_t* data, size_t frames, std::string& why) {
    for (;;) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, frames);
        if (written >= 0) return static_cast<long>(written);
        if (written == -EAGAIN) return 0;
        // An underrun (-EPIPE) or a suspended device (-ESTRPIPE) is recovered
        // from and the write tried again; anything else ends the device.
        const int recovered = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
        if (recovered < 0) {
            why = std::string("write failed: ") + snd_strerror(static_cast<int>(written));
            return -1;
        }
    }
}

void AlsaPcm::WaitForRoom(int timeoutMs) {
    const int result = snd_pcm_wait(pcm_, timeoutMs);
    if (result < 0) snd_pcm_recover(pcm_, result, 1);
}

long AlsaPcm::Read(uint8_t* data, size_t frames, std::string& why) {
    const snd_pcm_sframes_t read = snd_pcm_readi(pcm_, data, frames);
    if (read >= 0) return static_cast<long>(read);
    if (read == -EAGAIN) return 0;
    // An overrun (-EPIPE) or a suspended device (-ESTRPIPE) loses what did
    // not fit; capture goes on from now.
    if (snd_pcm_recover(pcm_, static_cast<int>(read), 1) == 0 && Start() == 0) return 0;
    why = std::string("read failed: ") + snd_strerror(static_cast<int>(read));
    return -1;
}

int AlsaPcm::Start() {
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) return 0;
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) {
        if (const int error = snd_pcm_prepare(pcm_); error < 0) return error;
    }
    return snd_pcm_start(pcm_);
}

int AlsaPcm::Stop() {
    if (const int error = snd_pcm_drop(pcm_); error < 0) return error;
    return snd_pcm_prepare(pcm_);
}

}  // namespace platform
