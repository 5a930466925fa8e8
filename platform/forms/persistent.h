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

protected:
    Persistent() = default;
};

}  // namespace platform::forms
