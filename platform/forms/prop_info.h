#pragma once
// PropInfo: one published property of a class: its name, its kind, a getter
// and, unless the property is read-only, a setter. Made by the builders of
// property_builders.h and kept in the class's ClassInfo table.

#include <functional>
#include <string>

#include "platform/forms/enum_info.h"
#include "platform/forms/prop_kind.h"
#include "platform/forms/prop_value.h"

namespace platform::forms {

class Persistent;

class PropInfo {
public:
    using Getter = std::function<PropValue(const Persistent&)>;
    using Setter = std::function<void(Persistent&, const PropValue&)>;

    // `enumInfo` names the elements of an enumeration or of a set's element
    // type and must outlive the table; null for other kinds. An empty
    // `setter` makes the property read-only.
    PropInfo(std::string name, PropKind kind, Getter getter, Setter setter, const EnumInfo* enumInfo = nullptr);

    const std::string& Name() const { return name_; }
    PropKind Kind() const { return kind_; }
    bool HasSetter() const { return static_cast<bool>(setter_); }
    const EnumInfo* Enum() const { return enumInfo_; }

    // `object` must be an instance of the class whose table holds this
    // property (or of a descendant).
    PropValue Get(const Persistent& object) const { return getter_(object); }
    // Sets the value when the property has a setter, else does nothing. The
    // value must carry the kind's alternative (std::bad_variant_access
    // otherwise). An object of a class the property cannot hold is ignored.
    void Set(Persistent& object, const PropValue& value) const;

private:
    std::string name_;
    PropKind kind_;
    Getter getter_;
    Setter setter_;
    const EnumInfo* enumInfo_;
};

}  // namespace platform::forms
