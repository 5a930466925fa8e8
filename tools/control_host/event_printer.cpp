/*
 * Turns the control's event calls into text lines and writes them to standard output at once; only
 * dispids 1 to 3 get names.
 */
#include "tools/control_host/event_printer.h"

#include <cstdio>

namespace control_host {

namespace com = platform::com;

namespace {

// The event's one argument as a number ("?" when it is missing or none).
std::string Argument(const com::DISPPARAMS& params) {
    // Exactly one argument is needed; none or several give "?".
    if (params.cArgs != 1 || params.rgvarg == nullptr) return "?";
    com::VARIANT number;
    if (com::Failed(com::VariantChangeType(&number, &params.rgvarg[0], 0, com::VT_I4))) return "?";
    return std::to_string(number.lVal);
}

}  // namespace

std::string EventLine(com::DISPID member, const com::DISPPARAMS& params) {
    switch (member) {
    case 1:
        return "PlayStateChange " + Argument(params);
    case 2:
        return "SeekPosOver";
    case 3:
        return "PosChange " + Argument(params);
    default:
        return "event " + std::to_string(member);
    }
}

void PrintLine(const char* line) {
    std::printf("%s\n", line);
    // Flushed at once, since piped stdout is otherwise block-buffered.
    std::fflush(stdout);
}

}  // namespace control_host
