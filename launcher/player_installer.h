#pragma once
// The player control as the launcher sees it: its class, and its installer
// `pellorin`, which lies in the launcher's folder and registers the
// control.

#include <string>

#include "platform/com/guid.h"

namespace launcher {

// {BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}
inline constexpr platform::com::CLSID CLSID_KVDPlayerCtrl{
    0xBF478CE6, 0x5492, 0x4BD1, {0x8D, 0xC7, 0xC4, 0xE5, 0xB5, 0x6A, 0xA3, 0x9C}};

inline constexpr const char* kPlayerInstallerName = "pellorin";
inline constexpr const char* kPlayerInstallerArgument = "/verysilent";

// Runs `folder` + "pellorin" with the one argument "/verysilent", in
// `folder`, standard input and output on /dev/null, without a shell, and
// waits for it to end however long it takes. False, at once, when it
// cannot be started. `folder` ends in "/".
bool RunPlayerInstaller(const std::string& folder);

}  // namespace launcher
