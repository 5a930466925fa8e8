#pragma once
// The page side of hosted controls (page_controls.js) as the user script a
// browser injects at document start into every frame, carrying the
// hostable classes with what a page's script sees of each
// (HostedControl::Describe); and the frame's watcher (page_frame.js), which
// a browser injects beside it into every frame, in a script world of its
// own.

#include <string>
#include <vector>

#include "platform/com/guid.h"

namespace platform::web {

struct HostableClass {
    com::CLSID clsid;
    std::string description;  // {"interface":{...},"events":{...}}
};

std::string PageControlsScript(const std::vector<HostableClass>& hostable);
const char* PageFrameScript();

// The classes of `candidates` that can be hosted now (registered, safe for
// scripting, with type information), described; each other one gets a
// debug line.
std::vector<HostableClass> DescribeHostableClasses(const std::vector<com::CLSID>& candidates);

}  // namespace platform::web
