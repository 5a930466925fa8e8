/*
 * Keeps at most one back-end timer per component. Each setter calls UpdateTimer, which stops any
 * running timer. It starts a new one only when Interval is non-zero, Enabled is set and a handler
 * exists. The destructor stops whatever is still running.
 */
#include "platform/forms/ttimer.h"

#include "platform/forms/enum_info.h"
#include "platform/forms/property_builders.h"
#include "platform/forms/tapplication.h"

namespace platform::forms {

TTimer::~TTimer() {
    // An id of 0 means no back-end timer is running.
    if (id_ != 0) CurrentFormsBackend().StopTimer(id_);
}

const ClassInfo& TTimer::StaticClassInfo() {
    static const ClassInfo info(
        "TTimer", &TComponent::StaticClassInfo(),
        {
            AccessorProperty<TTimer>("Enabled", PropKind::Enumeration, &TTimer::Enabled, &TTimer::SetEnabled,
                                     &kBooleanNames),
            AccessorProperty<TTimer>("Interval", PropKind::Integer, &TTimer::Interval, &TTimer::SetInterval),
            AccessorProperty<TTimer>("OnTimer", PropKind::Method, &TTimer::OnTimer,
                                     [](TTimer& timer, NotifyEvent handler) { timer.SetOnTimer(std::move(handler)); }),
        });
    return info;
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t interval) {
    if (interval == interval_) return;
    interval_ = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(NotifyEvent onTimer) {
    // Handlers cannot be compared, so every call restarts the timer, even with the same handler.
    onTimer_ = std::move(onTimer);
    UpdateTimer();
}

void TTimer::Timer() {
    // Checks again, so a direct call from a subclass does nothing while the timer is disabled or
    // has no handler.
    if (enabled_ && onTimer_) onTimer_(*this);
}

void TTimer::UpdateTimer() {
    FormsBackend& backend = CurrentFormsBackend();
    if (id_ != 0) backend.StopTimer(id_);
    // Cleared before the checks, so a timer that may not run reports Running() false.
    id_ = 0;
    if (interval_ == 0 || !enabled_ || !onTimer_) return;
    id_ = backend.StartTimer(interval_, [this] { Application().Guard([this] { Timer(); }); });
}

}  // namespace platform::forms
