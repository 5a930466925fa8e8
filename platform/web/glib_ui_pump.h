#pragma once
// GlibUiPump: dispatches the ui stand-in's messages of the calling thread
// from the GLib main loop, which that thread runs instead of GetMessage
// (the GTK main thread, where hosted controls have their windows and get
// the playback thread's notices). It wakes on the queue's wake descriptor
// and at the queue's next timer, and dispatches everything waiting.
//
// Threads: the thread whose queue it pumps, which runs the default GLib
// main context.

namespace platform::web {

class GlibUiPump {
public:
    GlibUiPump();
    ~GlibUiPump();
    GlibUiPump(const GlibUiPump&) = delete;
    GlibUiPump& operator=(const GlibUiPump&) = delete;

    // Dispatches what is waiting now, then waits for the next timer again.
    void Pump();

private:
    void ScheduleTimer();

    unsigned watch_ = 0;
    unsigned timer_ = 0;
};

}  // namespace platform::web
