#pragma once
// The capture server's icons, drawn by the program itself (IconPainter): a
// small monitor with a badge that tells the state.
//
//   107  program icon and tray icon while ready: green badge; 16 and 32
//        pixels at 16 colours, 16, 32 and 48 pixels at 256 colours and at
//        32-bit colour
//   108  the window class's small icon: the same picture and sizes
//   130  tray icon while recording: red badge; 16 and 32 pixels at 16 colours
//   131  tray icon while paused: amber badge with two bars; 16 and 32
//        pixels at 16 colours

#include "platform/tray/icon_resources.h"

namespace capserver {

inline constexpr int kProgramIcon = 107;
inline constexpr int kSmallIcon = 108;
inline constexpr int kRecordingIcon = 130;
inline constexpr int kPausedIcon = 131;

// The group `number` of the table above; empty for any other number.
platform::tray::IconGroup ServerIconGroup(int number);

// Registers the four groups with the tray, once per process.
void RegisterServerIcons();

}  // namespace capserver
