#pragma once
// Persistent: the root of every class that publishes properties (the class
// library's TPersistent). A descendant keeps its table beside it:
//
//   class TFont : public Persistent {
//   public:
//       static const ClassInfo& StaticClassInfo();   // "TFont", parent's, own table
//       const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
//   };
//
// StaticClassInfo() makes its table once (a function-local static) with the
// builders of property_builders.h. Objects are not copyable: they are held
// through single owners and referred to by pointer.
//
// Objects whose class replaces AfterConstruction or BeforeDestruction are
// made with Create<T>() and freed through the ObjectPtr it gives (or by
// their owner, see TComponent), so that both steps run around the whole
// object, as the class library's constructors and Free did.

#include <memory>
#include <string>

#include "platform/forms/class_info.h"

namespace platform::forms {

class Persistent {
public:
    virtual ~Persistent() = default;
    Persistent(const Persistent&) = delete;
    Persistent& operator=(const Persistent&) = delete;

    // "TPersistent", without properties.
    static const ClassInfo& StaticClassInfo();
    virtual const ClassInfo& GetClassInfo() const { return StaticClassInfo(); }

    const std::string& ClassName() const { return GetClassInfo().Name(); }
    bool InheritsFrom(const ClassInfo& ancestor) const { return GetClassInfo().InheritsFrom(ancestor); }

    // Takes over the state of `source`. This root knows no state and throws
    // the assign error ("Cannot assign a TFoo to a TBar", a TextError);
    // classes that can copy override it.
    virtual void Assign(const Persistent& source);

    // Run right after the most derived constructor, and right before the
    // destructor, by Create and Free. The root's do nothing.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

protected:
    Persistent() = default;
};

// BeforeDestruction, then delete; nothing for null.
void Free(Persistent* object);

struct FreeDeleter {
    void operator()(Persistent* object) const { Free(object); }
};

template <class T>
using ObjectPtr = std::unique_ptr<T, FreeDeleter>;

// The object made the class library's way: the constructor, then
// AfterConstruction. An exception from either frees what was made (without
// BeforeDestruction when AfterConstruction failed).
template <class T, class... Args>
ObjectPtr<T> Create(Args&&... args) {
    std::unique_ptr<T> made(new T(std::forward<Args>(args)...));
    made->AfterConstruction();
    return ObjectPtr<T>(made.release());
}

}  // namespace platform::forms
