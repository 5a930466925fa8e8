/*
 * Keeps an ownership tree of named components: a constructor given an owner appends the new
 * component to the owner's list, and the destructor frees the owned components last first before
 * leaving its own owner's list. Joins and leaves are announced through Notification, which each
 * owner passes down to the components it owns. Names are checked against identifier rules and
 * against the owner's other components, ignoring ASCII case.
 */
#include "platform/forms/tcomponent.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/forms/property_builders.h"
#include "platform/forms/property_error.h"

namespace platform::forms {
namespace {

// A leading ASCII letter or underscore, then letters, digits or underscores: "_1" passes, while
// "1a" and "a-b" fail.
bool IsIdentifier(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set before the owned components are freed, so anything that asks Destroying() meanwhile sees
    // true.
    destroying_ = true;
    DestroyComponents();
    if (owner_ != nullptr) owner_->RemoveComponent(this);
}

const ClassInfo& TComponent::StaticClassInfo() {
    static const ClassInfo info("TComponent", &Persistent::StaticClassInfo(),
                                {
                                    AccessorProperty<TComponent>("Name", PropKind::String, &TComponent::Name,
                                                                 [](TComponent& c, std::string name) {
                                                                     c.SetName(std::move(name));
                                                                 }),
                                    AccessorProperty<TComponent>("Tag", PropKind::Integer, &TComponent::Tag,
                                                                 &TComponent::SetTag),
                                });
    return info;
}

void TComponent::SetName(std::string name) {
    if (name == name_) return;
    if (!name.empty() && !IsIdentifier(name)) throw PropertyError("\"" + name + "\" is not a valid component name");
    if (!name.empty() && owner_ != nullptr) {
        const TComponent* other = owner_->FindComponent(name);
        // A match on this component itself is allowed, so renaming "Button1" to "button1"
        // succeeds.
        if (other != nullptr && other != this) {
            throw PropertyError("A component named " + name + " already exists");
        }
    }
    name_ = std::move(name);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* component : components_) {
        if (EqualsIgnoreAsciiCase(component->name_, name)) return component;
    }
    return nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        // The component leaves the list and loses its owner link before being freed, so its
        // destructor skips RemoveComponent and the loop visits each component once.
        components_.pop_back();
        last->owner_ = nullptr;
        // Every remaining owned component hears of the removal before the component is freed, so
        // references to it can be cleared.
        Notification(last, TOperation::opRemove);
        Free(last);
    }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    for (TComponent* owned : components_) owned->Notification(component, operation);
}

void TComponent::BeforeDestruction() { destroying_ = true; }

void TComponent::InsertComponent(TComponent* component) {
    component->owner_ = this;
    components_.push_back(component);
    // The new component is already in the list, so it is told of its own insertion too.
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Runs while the component is still listed, so it hears of its own removal as well.
    Notification(component, TOperation::opRemove);
    std::erase(components_, component);
    component->owner_ = nullptr;
}

}  // namespace platform::forms
