#pragma once
// ControlEvents: the events of the player control, as ControlWindow raises
// them. The COM control implements it by firing the same events to the
// page's sinks. Every event is raised on the control's user-interface
// thread, with no lock held: a handler may call the control again, and may
// destroy the host window (and with it the control's window).

namespace pellorin {

class ControlEvents {
public:
    virtual ~ControlEvents() = default;

    // 1 when the playback thread begins waiting for downloaded data, 0 when
    // the wait ends.
    virtual void PlayStateChange(int state) = 0;
    // A seek was accepted and the reader positioned, before the picture is
    // rebuilt.
    virtual void SeekPosOver() = 0;
    // A click on the progress bar during a run asked for this time (ms),
    // raised after the seek whether or not the seek was accepted.
    virtual void PosChange(int time) = 0;

    // Bracket a call that raises several events in a row: the receiver
    // stays alive from HoldForEvents to ReleaseAfterEvents even when a
    // handler lets go of it meanwhile. It may go at ReleaseAfterEvents,
    // taking the ControlWindow with it: the caller touches neither after.
    virtual void HoldForEvents() {}
    virtual void ReleaseAfterEvents() {}
};

}  // namespace pellorin
