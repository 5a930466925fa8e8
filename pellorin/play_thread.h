#pragma once
// PlayThread: the routine of one play run's thread. PlayEngine::StartPause
// starts it; it ends at the end of the recording or once PlayEngine::Stop
// has cleared the engine's playing flag.
//
// A run: for a URL recording, wait until the download has gone far enough
// (buffering); show the first frame; then every 10 ms poll the clock,
// decode and paste every record whose time has come (none is dropped: a run
// that falls behind catches up in one pass), and present the canvas once
// the record read last falls due. A pending seek is handled at the next
// pass by rebuilding the picture. Waits for downloaded data are announced
// to the control window with WM_PLAYSTATECHANGE (1 at the start, 0 at the
// end). At the end the window is filled black.
//
// Every payload goes into the engine's payload buffer and every decode into
// the canvas's scratch picture: nothing is allocated per frame.

#include <cstdint>
#include <functional>

#include "common/recording_file.h"
#include "common/tag_index.h"
#include "pellorin/buffer_wait.h"
#include "platform/ui/geometry.h"

namespace pellorin {

class PlayEngine;

class PlayThread {
public:
    // The clock is polled this often.
    static constexpr uint32_t kPollMs = 10;

    explicit PlayThread(PlayEngine& engine);
    PlayThread(const PlayThread&) = delete;
    PlayThread& operator=(const PlayThread&) = delete;

    // The whole run, on the playback thread.
    void Run();

private:
    // Shows the first frame with a payload; false when there is none or
    // its rectangle cannot size the canvas (the run is refused).
    bool FirstFrame();
    // One pass of the polling loop; false when the run ends.
    bool Pass();
    // The pending seek; false when the run ends.
    bool HandleSeek(uint32_t now);
    // Reads, decodes and pastes every record that is due; false at the end
    // of the recording.
    bool CatchUp(uint32_t now);
    void PresentWhenDue(uint32_t now);
    void Present();
    // A wait for downloaded data until `ready` holds, announced to the
    // control; the clock stands meanwhile. `initial`: the wait before the
    // first frame, which first waits for the download's lead and keeps
    // buffering and the pause until that frame is shown. False when the run
    // no longer exists.
    bool WaitForDownload(uint32_t now, const std::function<bool()>& ready, bool initial);
    // Whether the payloads of records [from, to] have arrived.
    bool Fetched(common::RecordingFile::Position from, common::RecordingFile::Position to) const;
    void UpdateProgress(uint32_t now);
    void EndOfRun();

    PlayEngine& engine_;
    common::RecordingFile& reader_;
    const bool url_;
    BufferWait bufferWait_;
    common::tagINDEX record_;  // the record read last; its payload is in the engine's buffer
    bool reserve_ = false;     // the control's ShowProgressBar, read once per run
    platform::ui::Rect rc_;    // the target window's client area at the last present
    bool presentPending_ = false;
};

}  // namespace pellorin
