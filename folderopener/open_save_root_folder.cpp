#include "folderopener/open_save_root_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "folderopener/shell_open.h"
#include "platform/base/ansi_text.h"
#include "platform/base/program_folder.h"
#include "platform/ini/ini_file.h"

namespace folderopener {

std::string ReadSaveRootPath(const std::filesystem::path& settingsFile, const std::string& defaultFolder) {
    std::ifstream in(settingsFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::IniFile settings = platform::IniFile::Parse(platform::DecodeTextFile(bytes));
    std::string folder = settings.GetString("config", "saverootpath", defaultFolder);
    // The settings tool writes the platform's separators, as in the
    // recorder's savepath.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

void OpenSaveRootFolder() {
    const std::string ownFolder = platform::ProgramFolder().string() + "/";
    const std::string defaultFolder = ownFolder + "Project/";
    // Made on every run, whatever the settings name; a failure goes unsaid.
    std::error_code ignored;
    std::filesystem::create_directories(defaultFolder, ignored);
    ShellOpenFolder(ReadSaveRootPath(ownFolder + "captureconfig.ini", defaultFolder));
}

}  // namespace folderopener
