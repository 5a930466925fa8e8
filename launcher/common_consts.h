#pragma once
// The start-up choice of the language file (the launcher's CommonConsts
// unit, whose start runs SelectLanguageFile once, before any form exists).
//
// The language selection file is "Language.ini" in the folder "Languages"
// beside the program's folder ("../Languages/Language.ini" from it), read
// with the language file's rules and never written. [Language]
// LanguagePath names, relative to the selection file's folder, a folder of
// writable language files; backslashes in it are separators, and an
// absolute path names nothing.

#include <filesystem>
#include <string>

namespace launcher {

// The folder LanguagePath names when it is an existing folder, else the
// program's own folder (with a trailing "/"). `programPath` is the program
// file (the running one by default).
std::string FindLanguageDir(const std::filesystem::path& programPath);
std::string FindLanguageDir();

// Points the global translator at the start-up file: in the program's own
// folder (the same folder by device and inode, whatever the path says) the
// program's name with ".lng" for its extension, read-only; in a language
// folder "<folder>/<program's base name>.lng", writable.
void SelectLanguageFile(const std::filesystem::path& programPath);
void SelectLanguageFile();

}  // namespace launcher
