#pragma once
// The kinds of published properties, and the PropValue alternative each one
// carries (see prop_value.h).

namespace platform::forms {

enum class PropKind {
    Integer,      // int64_t
    Char,         // int64_t, the character's code
    Enumeration,  // int64_t, the element's ordinal (names in the EnumInfo)
    Float,        // double
    String,       // std::string, an 8-bit text (platform::AnsiToUtf8 reads it)
    WideString,   // std::string, UTF-8
    Set,          // int64_t, bit i set for element i of the EnumInfo
    Variant,      // Variant
    Object,       // Persistent*, not owned; may be null
    Int64,        // int64_t
    Method,       // NotifyEvent
};

}  // namespace platform::forms
