#include "platform/base/command_line.h"

#include <fstream>
#include <iterator>

namespace platform {

std::vector<std::string> CommandLineParameters() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each argument ends in a zero byte; the first is the program.
    std::vector<std::string> parameters;
    size_t start = 0;
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
        if (start > 0) parameters.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parameters;
}

}  // namespace platform
