#pragma once
// HeadlessFormsBackend: forms in memory. Peers keep the last state they
// were given (tests read it through HeadlessPeer); timers run on the
// installable tick (platform::TickCount and SleepMs, so a FakeTime drives
// them); descriptors are polled, also every 10 ms while the loop waits for
// a timer; a message box writes "caption: text" to
// stderr and answers its default button.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/forms/forms_backend.h"

namespace platform::forms {

class HeadlessPeer : public ControlPeer {
public:
    HeadlessPeer(PeerKind kind, HeadlessPeer* parent, FormPeerEvents events)
        : kind_(kind), parent_(parent), events_(std::move(events)) {}

    void Apply(const PeerState& state) override {
        state_ = state;
        ++applied_;
    }
    void Present() override {
        minimized_ = false;
        ++presented_;
    }

    PeerKind Kind() const { return kind_; }
    HeadlessPeer* Parent() const { return parent_; }
    const PeerState& State() const { return state_; }
    // How many states it was given.
    int32_t Applied() const { return applied_; }
    // How often the window was brought to the front; whether a user has
    // minimised it since (tests set it).
    int32_t Presented() const { return presented_; }
    bool Minimized() const { return minimized_; }
    void SetMinimized(bool minimized) { minimized_ = minimized; }
    // What a user's close or activation of the window would report.
    const FormPeerEvents& Events() const { return events_; }

private:
    PeerKind kind_;
    HeadlessPeer* parent_;
    FormPeerEvents events_;
    PeerState state_;
    int32_t applied_ = 0;
    int32_t presented_ = 0;
    bool minimized_ = false;
};

class HeadlessFormsBackend : public FormsBackend {
public:
    struct Options {
        TRect screen = TRect{0, 0, 1024, 768};
        TRect workArea = TRect{0, 0, 1024, 768};
        bool rightToLeft = false;
    };

    HeadlessFormsBackend() : HeadlessFormsBackend(Options{}) {}
    explicit HeadlessFormsBackend(Options options) : options_(options) {}

    std::unique_ptr<ControlPeer> CreatePeer(PeerKind kind, ControlPeer* parent, const FormPeerEvents& events) override;
    TimerId StartTimer(uint32_t intervalMs, std::function<void()> onTick) override;
    void StopTimer(TimerId id) override;
    WatchId WatchDescriptor(int fd, std::function<void()> onReadable) override;
    void UnwatchDescriptor(WatchId id) override;
    void ProcessMessages() override;
    void Run(const std::function<bool()>& terminated) override;
    void Quit() override {}
    int MessageBox(ControlPeer* owner, const std::string& text, const std::string& caption, uint32_t flags) override;
    TRect ScreenRect() override { return options_.screen; }
    TRect WorkArea() override { return options_.workArea; }
    bool RightToLeft() override { return options_.rightToLeft; }

private:
    struct Timer {
        uint32_t interval;
        uint32_t due;
        std::shared_ptr<std::function<void()>> onTick;
    };
    struct Watch {
        int fd;
        std::shared_ptr<std::function<void()>> onReadable;
    };

    // Runs every timer that is due now; true when one ran.
    bool RunDueTimers();
    // Runs the handlers of ready descriptors, waiting at most `timeoutMs`
    // (-1: without limit) for one; true when one ran.
    bool PollDescriptors(int timeoutMs);
    // Milliseconds until the next timer is due; -1 without timers.
    int64_t UntilNextTimer() const;

    Options options_;
    uint64_t nextId_ = 1;
    std::map<TimerId, Timer> timers_;
    std::map<WatchId, Watch> watches_;
};

}  // namespace platform::forms
