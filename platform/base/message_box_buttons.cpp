/*
 * Maps message box flags to button lists and to the answers of Enter and Esc.
 */
#include "platform/base/message_box_buttons.h"

#include "platform/base/message_box_flags.h"

namespace platform {

std::vector<MessageBoxButton> MessageBoxButtons(std::uint32_t flags) {
    // Only the low four bits choose the set; the icon and default-button bits play no part here.
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNOCANCEL: return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是"}, {IDNO, "否"}};
    // Any other set, such as 0x0002, shows a single OK.
    default: return {{IDOK, "确定"}};
    }
}

int DefaultMessageBoxButton(std::uint32_t flags) {
    const std::vector<MessageBoxButton> buttons = MessageBoxButtons(flags);
    const std::size_t index = (flags >> 8) & 0x0F;
    // Example: MB_YESNO | MB_DEFBUTTON3 gives index 2 of two buttons, so the first button, IDYES,
    // is the default.
    return buttons[index < buttons.size() ? index : 0].id;
}

int EscapeMessageBoxButton(std::uint32_t flags) {
    const std::vector<MessageBoxButton> buttons = MessageBoxButtons(flags);
    for (const MessageBoxButton& button : buttons) {
        if (button.id == IDCANCEL) return IDCANCEL;
    }
    return buttons.back().id;
}

}  // namespace platform
