#include "launcher/start_page.h"

#include <sys/stat.h>

#include <algorithm>

namespace launcher {

std::string CommandLineStartPage(const std::string& folder, const std::vector<std::string>& parameters) {
    const std::string parameter = parameters.empty() ? std::string() : parameters.front();
    // Bytes of multi-byte UTF-8 characters are all above 0x7F, so a byte
    // test finds the characters up to U+0020.
    const bool blank = std::all_of(parameter.begin(), parameter.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    if (blank) return folder + "index.htm";
    if (parameter.front() == '/') return parameter;
    return folder + parameter;
}

bool StartPageExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace launcher
