#pragma once
// The running program's command line, as the kernel keeps it
// (/proc/self/cmdline), so that code far from main reads the parameters
// the program was started with.

#include <string>
#include <vector>

namespace platform {

// Parameters 1 to n (without the program), bytes as given; empty when
// there are none or the command line cannot be read.
std::vector<std::string> CommandLineParameters();

}  // namespace platform
