#pragma once
// The text exception: what construction failures throw. The text is UTF-8
// and is meant to be shown to the user (a message box) before the program
// ends.

#include <stdexcept>
#include <string>

namespace platform {

class TextError : public std::runtime_error {
public:
    explicit TextError(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
};

}  // namespace platform
