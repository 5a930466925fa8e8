#pragma once
// TComponent: an object with a Name that may own other components. An owner
// keeps its components in the order they were made and frees them (with
// Free, last first) when it goes; a component freed earlier leaves its
// owner's list by itself. Publishes Name (an 8-bit text) and Tag.
//
//   auto form = Create<TForm>(nullptr);             // unowned: held by the ObjectPtr
//   TTimer& timer = CreateOwned<TTimer>(*form);     // owned: freed by the form
//
// Main thread only, like everything in the forms stand-in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/persistent.h"

namespace platform::forms {

enum class TOperation { opInsert, opRemove };

class TComponent : public Persistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    static const ClassInfo& StaticClassInfo();
    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }

    const std::string& Name() const { return name_; }
    // Empty, or an identifier (letters, digits, "_", not beginning with a
    // digit) that no other component of the owner bears (ASCII case
    // ignored). Throws PropertyError otherwise.
    void SetName(std::string name);
    int32_t Tag() const { return tag_; }
    void SetTag(int32_t tag) { tag_ = tag; }

    TComponent* Owner() const { return owner_; }
    int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
    TComponent* Components(int32_t index) const { return components_.at(static_cast<size_t>(index)); }
    // The owned component of that name (ASCII case ignored), or null.
    TComponent* FindComponent(std::string_view name) const;

    // Frees every owned component, the last made first.
    void DestroyComponents();

    // Told when a component joins or leaves the owner tree this component
    // belongs to (its owner's notice is passed down to every owned
    // component), so that references to a component that goes can be
    // cleared. Descendants that keep references extend it and call it.
    virtual void Notification(TComponent* component, TOperation operation);

    // True from the start of destruction on.
    bool Destroying() const { return destroying_; }
    void BeforeDestruction() override;

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::string name_;
    int32_t tag_ = 0;
    bool destroying_ = false;
};

// A component owned by `owner`, made the class library's way (constructor
// with the owner, then AfterConstruction). The owner frees it.
template <class T, class... Args>
T& CreateOwned(TComponent& owner, Args&&... args) {
    std::unique_ptr<T> made(new T(&owner, std::forward<Args>(args)...));
    made->AfterConstruction();
    return *made.release();
}

}  // namespace platform::forms
