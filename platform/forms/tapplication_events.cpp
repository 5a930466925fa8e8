/*
 * Registers the component with the application while it lives: the constructor adds it to the
 * application's list and the destructor removes it.
 */
#include "platform/forms/tapplication_events.h"

#include "platform/forms/tapplication.h"

namespace platform::forms {

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) { Application().AddEvents(this); }

TApplicationEvents::~TApplicationEvents() { Application().RemoveEvents(this); }

const ClassInfo& TApplicationEvents::StaticClassInfo() {
    static const ClassInfo info("TApplicationEvents", &TComponent::StaticClassInfo(), {});
    return info;
}

}  // namespace platform::forms
