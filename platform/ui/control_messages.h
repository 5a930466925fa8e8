#pragma once
// The messages, styles and notifications of dialogs and their controls
// (controls.h), with the desktop platform's values as messages.h keeps
// them. Texts are UTF-8; a window's text crosses WM_SETTEXT and WM_GETTEXT
// as a std::string, not as a character buffer.

#include <cstdint>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace platform::ui {

// Window messages.
inline constexpr std::uint32_t WM_ENABLE = 0x000A;      // wParam: 1 enabled, 0 disabled; sent by EnableWindow
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;     // lParam: const std::string*
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;     // lParam: std::string* that receives the text
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;      // wParam: the control's id; lParam: const NotifyHeader*
inline constexpr std::uint32_t WM_CHAR = 0x0102;        // wParam: the typed character (a Unicode code point)
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;  // sent once a dialog's controls exist
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: the window-menu command
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;     // low word of wParam: TB_*; lParam: the trackbar

// More virtual-key codes.
inline constexpr std::uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr std::uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_DELETE = 0x2E;

// Dialog results and the commands of its standard buttons (WM_COMMAND).
// IDOK and IDCANCEL are the message boxes' answers (messages.h).

// WM_COMMAND from a control: low word of wParam the control's id, high word
// the notification, lParam the control's window.
inline constexpr unsigned BN_CLICKED = 0;
inline constexpr unsigned LBN_SELCHANGE = 1;
inline constexpr unsigned LBN_DBLCLK = 2;
inline constexpr unsigned EN_CHANGE = 0x0300;
constexpr WParam MakeCommand(int id, unsigned notification) {
    return (static_cast<WParam>(notification & 0xFFFF) << 16) | static_cast<WParam>(id & 0xFFFF);
}

// WM_NOTIFY: what every notification starts with.
struct NotifyHeader {
    Window from = Window::None;
    int id = 0;
    std::uint32_t code = 0;
};
inline constexpr std::uint32_t NM_CUSTOMDRAW = 0xFFFFFFF4;  // NM_FIRST - 12: the control is being painted

// Window styles of controls and dialogs.
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F;  // the style bits that give a button's kind
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;  // drawn as the default; Enter presses it
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t ES_READONLY = 0x0800;
inline constexpr std::uint32_t TBS_ENABLESELRANGE = 0x0020;  // the selection is drawn on the channel

// Window-menu commands (WM_SYSCOMMAND; the low four bits are the system's).
inline constexpr WParam SC_CLOSE = 0xF060;

// Menu items (AppendMenu).
inline constexpr std::uint32_t MF_STRING = 0x0000;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;

// Trackbar messages.
inline constexpr std::uint32_t TBM_GETPOS = WM_USER;
inline constexpr std::uint32_t TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr std::uint32_t TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr std::uint32_t TBM_SETPOS = WM_USER + 5;       // wParam: redraw; lParam: the position
inline constexpr std::uint32_t TBM_SETRANGEMIN = WM_USER + 7;  // wParam: redraw; lParam: the minimum
inline constexpr std::uint32_t TBM_SETRANGEMAX = WM_USER + 8;  // wParam: redraw; lParam: the maximum
inline constexpr std::uint32_t TBM_SETSELSTART = WM_USER + 11;
inline constexpr std::uint32_t TBM_SETSELEND = WM_USER + 12;
inline constexpr std::uint32_t TBM_GETSELSTART = WM_USER + 17;
inline constexpr std::uint32_t TBM_GETSELEND = WM_USER + 18;
inline constexpr std::uint32_t TBM_SETPAGESIZE = WM_USER + 21;
// WM_HSCROLL codes of a trackbar.
inline constexpr unsigned TB_LINEUP = 0;
inline constexpr unsigned TB_LINEDOWN = 1;
inline constexpr unsigned TB_PAGEUP = 2;
inline constexpr unsigned TB_PAGEDOWN = 3;
inline constexpr unsigned TB_THUMBPOSITION = 4;
inline constexpr unsigned TB_THUMBTRACK = 5;
inline constexpr unsigned TB_TOP = 6;
inline constexpr unsigned TB_BOTTOM = 7;
inline constexpr unsigned TB_ENDTRACK = 8;

// List box messages.
inline constexpr std::uint32_t LB_ADDSTRING = 0x0180;     // lParam: const std::string*; the new index
inline constexpr std::uint32_t LB_RESETCONTENT = 0x0184;
inline constexpr std::uint32_t LB_SETCURSEL = 0x0186;     // wParam: the index, or -1 for none
inline constexpr std::uint32_t LB_GETCURSEL = 0x0188;     // the index, -1 for none
inline constexpr std::uint32_t LB_GETTEXT = 0x0189;       // wParam: the index; lParam: std::string*
inline constexpr std::uint32_t LB_GETCOUNT = 0x018B;
inline constexpr std::uint32_t LB_GETTOPINDEX = 0x018E;

}  // namespace platform::ui
