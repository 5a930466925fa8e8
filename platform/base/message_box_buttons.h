#pragma once
// The buttons a message box shows for its flags, and the answers of Enter
// and Esc, shared by every back end that draws boxes.

#include <cstdint>
#include <vector>

namespace platform {

struct MessageBoxButton {
    int id;             // IDOK, IDCANCEL, IDYES or IDNO
    const char* label;  // the built-in Chinese label ("确定", "取消", "是", "否")
};

// In the order shown, left to right: OK; OK, Cancel; Yes, No, Cancel; Yes, No.
std::vector<MessageBoxButton> MessageBoxButtons(std::uint32_t flags);

// The button MB_DEFBUTTONn names, the first when there are fewer buttons.
int DefaultMessageBoxButton(std::uint32_t flags);

// What Esc (or closing the box) answers: Cancel when there is one, else the
// last button (OK of an OK box, No of a Yes/No box).
int EscapeMessageBoxButton(std::uint32_t flags);

}  // namespace platform
