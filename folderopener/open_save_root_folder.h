#pragma once
// The whole work of tassmere.

#include <filesystem>
#include <string>

namespace folderopener {

// The save-root folder named in a captureconfig.ini ([config]
// saverootpath), or `defaultFolder` when the file or the key is missing; a
// present empty value stays empty. The file may be UTF-16LE with a
// byte-order mark, UTF-8, or GBK; it is read by the ini stand-in's rules.
// Backslashes in the value are folder separators.
std::string ReadSaveRootPath(const std::filesystem::path& settingsFile, const std::string& defaultFolder);

// Makes sure "<program folder>/Project/" exists, reads the save-root folder
// from "<program folder>/captureconfig.ini" (that folder by default) and
// opens it with ShellOpenFolder. Reports nothing.
void OpenSaveRootFolder();

}  // namespace folderopener
