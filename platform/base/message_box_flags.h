#pragma once
// The numbers of message boxes: the flags a caller passes and the answers it
// gets back. They keep the values of the desktop platform the system was
// written for, since callers compare answers and build flags by them. Both
// the ui stand-in and the forms stand-in show boxes with these numbers.

#include <cstdint>

namespace platform {

// Button sets (the low four bits).
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x0001;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x0003;
inline constexpr std::uint32_t MB_YESNO = 0x0004;
// Icons.
inline constexpr std::uint32_t MB_ICONERROR = 0x0010;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x0020;
inline constexpr std::uint32_t MB_ICONWARNING = 0x0030;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x0040;
// The default button (bits 8 to 11): the first unless one of these says.
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x0200;
inline constexpr std::uint32_t MB_DEFBUTTON4 = 0x0300;
// Text and buttons laid out right to left.
inline constexpr std::uint32_t MB_RTLREADING = 0x00100000;

// Answers; 0 means the box could not be shown.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

}  // namespace platform
