/*
 * Reads resident memory figures from /proc/self/status, and resets the peak through
 * /proc/self/clear_refs.
 */
#include "tests/support/resident_memory.h"

#include <fstream>
#include <string>

namespace testsupport {
namespace {

uint64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        // A line such as "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616 bytes: stoull skips the
        // spaces and stops at " kB". An absent field gives 0.
        if (line.rfind(prefix, 0) == 0) return std::stoull(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

}  // namespace

uint64_t ResidentBytes() { return StatusBytes("VmRSS"); }

uint64_t PeakResidentBytes() { return StatusBytes("VmHWM"); }

bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing "5" resets the peak (VmHWM) to the current resident size.
    clear << "5";
    clear.flush();
    return clear.good();
}

}  // namespace testsupport
