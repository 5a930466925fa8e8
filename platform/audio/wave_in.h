#pragma once
// WaveIn: a sound input device in the shape of the system's wave-input calls
// (waveInOpen, waveInPrepareHeader, waveInAddBuffer, waveInStart,
// waveInStop, waveInReset, waveInUnprepareHeader, waveInClose) on an ALSA
// capture device, with their MMRESULT numbers.
//
// Buffers handed to the device are filled one after the other, each as far
// as it goes, whenever Service moves what has been captured into them; a
// filled buffer is marked done and returned. The system tells the open, each
// returned buffer and the close to a thread as messages (MM_WIM_OPEN,
// MM_WIM_DATA, MM_WIM_CLOSE); here that thread takes them with
// TakeNotifications, after its Service.
//
// Threads: any; one lock orders the calls. A header stays the caller's and
// must outlive its time in the queue (until it is done or the device reset).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/pcm_format.h"

namespace platform {

class AlsaPcm;

using MMRESULT = uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;   // no such device
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;     // the device is busy
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;   // no device (a call on a handle that is not one)
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;      // the device refuses the format
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;   // buffers are still queued
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Notifications (the messages' numbers).
inline constexpr uint32_t MM_WIM_OPEN = 0x3BE;
inline constexpr uint32_t MM_WIM_CLOSE = 0x3BF;
inline constexpr uint32_t MM_WIM_DATA = 0x3C0;

// WAVEHDR: a buffer and what the device did with it.
struct WaveHeader {
    static constexpr uint32_t kDone = 0x01;      // WHDR_DONE
    static constexpr uint32_t kPrepared = 0x02;  // WHDR_PREPARED
    static constexpr uint32_t kInQueue = 0x10;   // WHDR_INQUEUE

    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uint32_t flags = 0;
};

class WaveIn {
public:
    // Opens the ALSA capture device `device` for `format`, with MM_WIM_OPEN
    // as its first notification. MMSYSERR_NOERROR and the device in
    // `opened`; MMSYSERR_BADDEVICEID when there is no such device,
    // MMSYSERR_ALLOCATED when it is busy, WAVERR_BADFORMAT when it refuses
    // the format, MMSYSERR_ERROR otherwise.
    static MMRESULT Open(const std::string& device, const PcmFormat& format, std::unique_ptr<WaveIn>& opened);
    ~WaveIn();
    WaveIn(const WaveIn&) = delete;
    WaveIn& operator=(const WaveIn&) = delete;

    MMRESULT PrepareHeader(WaveHeader& header);
    // WAVERR_STILLPLAYING while the buffer is queued.
    MMRESULT UnprepareHeader(WaveHeader& header);
    // Queues a prepared buffer (WAVERR_UNPREPARED otherwise), emptied.
    MMRESULT AddBuffer(WaveHeader& header);
    MMRESULT Start();
    // Stops recording; the buffer being filled, if it holds anything, is
    // returned.
    MMRESULT Stop();
    // Stops recording and returns every queued buffer.
    MMRESULT Reset();
    // WAVERR_STILLPLAYING while buffers are queued; otherwise lets the
    // device go, with MM_WIM_CLOSE as the last notification. Later calls
    // give MMSYSERR_INVALHANDLE.
    MMRESULT Close();

    // Moves what has been captured into the queued buffers, without waiting.
    void Service();
    // The notifications since the last call, in order.
    std::vector<uint32_t> TakeNotifications();

private:
    explicit WaveIn(std::unique_ptr<AlsaPcm> pcm, uint32_t blockAlign);
    void Return(WaveHeader& header);

    std::mutex mutex_;
    std::unique_ptr<AlsaPcm> pcm_;
    const uint32_t blockAlign_;
    bool recording_ = false;
    std::deque<WaveHeader*> queue_;
    std::vector<uint32_t> notifications_;
};

}  // namespace platform
