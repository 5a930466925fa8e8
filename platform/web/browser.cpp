#include "platform/web/browser.h"

#include <cstdio>

#include "platform/base/debug_output.h"

namespace platform::web {
namespace {

// One debug line per event: line breaks and other control characters in a
// page's text are written as escapes.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\\') {
            line += "\\\\";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            line += escape;
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

void Browser::ReportNavigateComplete(const std::string& url) {
    DebugOutput("web: navigation complete " + OneLine(url));
    host_.NavigateComplete(url);
}

bool Browser::ReportShowMessage(const MessageRequest& request) {
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(request.type));
    DebugOutput(std::string("web: show message ") + type + " " + OneLine(request.caption) + ": " +
                OneLine(request.text));
    bool handled = true;
    if (!ShowOneBox([&] { handled = host_.ShowMessage(request); })) {
        DebugOutput("web: message handled without asking: the host is answering one");
        return true;
    }
    DebugOutput(handled ? "web: message handled" : "web: message not handled");
    return handled;
}

bool Browser::ShowOneBox(const std::function<void()>& show) {
    // A box runs a loop of its own, in which the page goes on: its next
    // request would open a box inside that loop, and so on without end.
    if (answering_) return false;
    answering_ = true;
    const struct Answered {
        bool& answering;
        ~Answered() { answering = false; }
    } answered{answering_};
    show();
    return true;
}

}  // namespace platform::web
