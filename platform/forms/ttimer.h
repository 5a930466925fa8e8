#pragma once
// TTimer: calls OnTimer on the loop every Interval milliseconds while it is
// Enabled, has an interval and has a handler (like the class library's, it
// runs only while all three hold). OnTimer runs guarded (TApplication).
// Publishes Enabled, Interval and OnTimer.

#include <cstdint>

#include "platform/forms/forms_backend.h"
#include "platform/forms/prop_value.h"
#include "platform/forms/tcomponent.h"

namespace platform::forms {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner) : TComponent(owner) {}
    ~TTimer() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);
    const NotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(NotifyEvent onTimer);

    // Whether the back end's timer runs.
    bool Running() const { return id_ != 0; }

protected:
    // Raises OnTimer.
    virtual void Timer();

private:
    void UpdateTimer();

    bool enabled_ = true;
    uint32_t interval_ = 1000;
    NotifyEvent onTimer_;
    FormsBackend::TimerId id_ = 0;
};

}  // namespace platform::forms
