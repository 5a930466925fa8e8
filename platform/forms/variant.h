#pragma once
// Variant: the value of a variant property: empty, an integer, a floating
// point number or a text (UTF-8).

#include <cstdint>
#include <string>
#include <variant>

namespace platform::forms {

class Variant {
public:
    Variant() = default;
    explicit Variant(int64_t value) : value_(value) {}
    explicit Variant(double value) : value_(value) {}
    explicit Variant(std::string text) : value_(std::move(text)) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    // The value as text: empty for an empty variant, numbers in the C
    // locale's shortest form that reads back to the same value.
    std::string Text() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, int64_t, double, std::string> value_;
};

// A floating point number as locale-free text that reads back exactly.
std::string FloatText(double value);

}  // namespace platform::forms
