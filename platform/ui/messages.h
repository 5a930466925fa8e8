#pragma once
// Message codes and the other numbers that cross into window procedures. They
// keep the values of the desktop platform the system was written for, since
// handlers and private messages (WM_USER + n) are defined against them.

#include <cstdint>

#include "platform/base/message_box_flags.h"

namespace platform::ui {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Window messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;       // sent by CreateWindow; -1 refuses the window
inline constexpr std::uint32_t WM_DESTROY = 0x0002;      // sent first to the window, then to its children
inline constexpr std::uint32_t WM_SIZE = 0x0005;         // lParam: client width (low word), height (high word)
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;        // made when the queue is empty and the window is invalid
inline constexpr std::uint32_t WM_CLOSE = 0x0010;        // the user closes a top-level window
inline constexpr std::uint32_t WM_QUIT = 0x0012;         // wParam: the exit code given to PostQuitMessage
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;    // sent last, after the children are gone
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;      // wParam: virtual-key code
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_TIMER = 0x0113;        // wParam: timer id
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;    // lParam: client x (low word), y (high word), signed
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;  // only for classes with CS_DBLCLKS
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_USER = 0x0400;         // first private message
// The ranges of keyboard and of mouse messages.
inline constexpr std::uint32_t WM_KEYFIRST = 0x0100;
inline constexpr std::uint32_t WM_KEYLAST = 0x0109;
inline constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr std::uint32_t WM_MOUSELAST = 0x020E;

// Mouse-button state in wParam of mouse messages.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;

// Virtual-key codes.
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).

// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;  // a height change invalidates the whole window
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;  // a width change invalidates the whole window
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;  // a second click in time becomes WM_LBUTTONDBLCLK

// Window styles.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;  // always so here: children never overdraw each other
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;  // always so here: a parent never overdraws its children
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;  // a framed window with a title bar

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;

// SetWindowPos flags.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_FRAMECHANGED = 0x0020;  // accepted; nothing to recompute here
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// Message-box flags and results: the base stand-in's, shared with the forms
// stand-in.
using platform::MB_OK;
using platform::MB_OKCANCEL;
using platform::MB_YESNOCANCEL;
using platform::MB_YESNO;
using platform::MB_ICONERROR;
using platform::MB_ICONQUESTION;
using platform::MB_ICONWARNING;
using platform::MB_ICONINFORMATION;
using platform::MB_DEFBUTTON2;
using platform::MB_DEFBUTTON3;
using platform::MB_DEFBUTTON4;
using platform::IDOK;
using platform::IDCANCEL;
using platform::IDYES;
using platform::IDNO;

// Error numbers of class registration.
inline constexpr std::uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr std::uint32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr std::uint32_t ERROR_CLASS_HAS_WINDOWS = 1412;

// Packing of two 16-bit values into lParam, as mouse and size messages do.
constexpr LParam MakeLParam(int low, int high) {
    return static_cast<LParam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | static_cast<std::uint32_t>(low & 0xFFFF));
}
constexpr unsigned LoWord(LParam value) { return static_cast<unsigned>(value) & 0xFFFFu; }
constexpr unsigned HiWord(LParam value) { return (static_cast<unsigned>(value) >> 16) & 0xFFFFu; }
// The low and high words as signed 16-bit values (mouse coordinates).
constexpr int GetXLParam(LParam value) { return static_cast<std::int16_t>(LoWord(value)); }
constexpr int GetYLParam(LParam value) { return static_cast<std::int16_t>(HiWord(value)); }

}  // namespace platform::ui
