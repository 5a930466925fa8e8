#pragma once
// What the host prints of the control's events (its sink is a
// platform::com::ControlEventSink on the control's default source): each
// event as one line on standard output, "PlayStateChange 1", "SeekPosOver",
// "PosChange 1000"; an event it does not know as "event <dispid>".

#include <string>

#include "platform/com/dispatch.h"

namespace control_host {

// The event's line, its one argument as a number ("?" when it is missing
// or none).
std::string EventLine(platform::com::DISPID member, const platform::com::DISPPARAMS& params);

// Writes a line to standard output at once (a test reads it while the host runs).
void PrintLine(const char* line);

}  // namespace control_host
