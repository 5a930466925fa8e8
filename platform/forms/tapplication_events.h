#pragma once
// TApplicationEvents: a component that hears the application's events
// while it exists; here the exceptions that escape a handler of the loop.

#include <exception>
#include <functional>

#include "platform/forms/tcomponent.h"

namespace platform::forms {

class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* owner);
    ~TApplicationEvents() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    // Called with the application and the exception.
    using ExceptionEvent = std::function<void(Persistent& sender, const std::exception_ptr& error)>;
    ExceptionEvent OnException;
};

}  // namespace platform::forms
