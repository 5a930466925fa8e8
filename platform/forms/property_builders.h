#pragma once
// Builders of PropInfo entries for a class's table, over a data member
// (read and written directly, like "property X read FX write FX") or over a
// getter and an optional setter (member functions or callables taking the
// object). The member's type decides the conversion to PropValue:
// integers, bool, characters and enumerations travel as int64_t, floating
// point as double, pointers to Persistent descendants as Persistent*, and
// std::string, Variant and NotifyEvent as themselves. The kind given must
// match (prop_kind.h).
//
//   static const ClassInfo info("TFont", &Persistent::StaticClassInfo(), {
//       FieldProperty("Name", PropKind::WideString, &TFont::name_),
//       AccessorProperty<TFont>("Size", PropKind::Integer, &TFont::Size, &TFont::SetSize),
//       ReadOnlyProperty<TFont>("Height", PropKind::Integer, &TFont::Height),
//   });

#include <functional>
#include <optional>
#include <type_traits>

#include "platform/forms/persistent.h"
#include "platform/forms/prop_info.h"

namespace platform::forms {
namespace detail {

template <class T>
constexpr bool kOrdinal = std::is_integral_v<T> || std::is_enum_v<T>;

template <class T>
PropValue ToPropValue(const T& value) {
    if constexpr (kOrdinal<T>) {
        return static_cast<int64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<Persistent*>(value);
    } else {
        return PropValue(value);
    }
}

// The value as T; nothing when it is an object of a class that T cannot
// point to (the class library leaves such a property unchanged).
template <class T>
std::optional<T> FromPropValue(const PropValue& value) {
    if constexpr (kOrdinal<T>) {
        return static_cast<T>(std::get<int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(std::get<double>(value));
    } else if constexpr (std::is_pointer_v<T>) {
        Persistent* object = std::get<Persistent*>(value);
        if (object == nullptr) return T(nullptr);
        T typed = dynamic_cast<T>(object);
        if (typed == nullptr) return std::nullopt;
        return typed;
    } else {
        return std::get<T>(value);
    }
}

template <class C, class Getter>
using GetterResult = std::remove_cvref_t<std::invoke_result_t<const Getter&, const C&>>;

template <class C, class Getter>
PropInfo::Getter MakeGetter(Getter getter) {
    return [getter](const Persistent& object) {
        return ToPropValue(std::invoke(getter, static_cast<const C&>(object)));
    };
}

}  // namespace detail

template <class C, class T>
PropInfo FieldProperty(std::string name, PropKind kind, T C::*field, const EnumInfo* enumInfo = nullptr) {
    return PropInfo(
        std::move(name), kind, detail::MakeGetter<C>(field),
        [field](Persistent& object, const PropValue& value) {
            if (auto typed = detail::FromPropValue<T>(value)) static_cast<C&>(object).*field = std::move(*typed);
        },
        enumInfo);
}

template <class C, class Getter>
PropInfo ReadOnlyProperty(std::string name, PropKind kind, Getter getter, const EnumInfo* enumInfo = nullptr) {
    return PropInfo(std::move(name), kind, detail::MakeGetter<C>(getter), nullptr, enumInfo);
}

// The setter takes the getter's result type (a member function pointer, or
// a callable taking C& and the value).
template <class C, class Getter, class Setter>
PropInfo AccessorProperty(std::string name, PropKind kind, Getter getter, Setter setter,
                          const EnumInfo* enumInfo = nullptr) {
    using T = detail::GetterResult<C, Getter>;
    return PropInfo(
        std::move(name), kind, detail::MakeGetter<C>(getter),
        [setter](Persistent& object, const PropValue& value) {
            if (auto typed = detail::FromPropValue<T>(value)) std::invoke(setter, static_cast<C&>(object), std::move(*typed));
        },
        enumInfo);
}

}  // namespace platform::forms
