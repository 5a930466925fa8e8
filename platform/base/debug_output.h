#pragma once
// The debug-output sink (what a debugger would show). Lines go to stderr when
// the environment variable KVD_DEBUG_OUTPUT is set to a non-empty value, and
// to every active DebugCapture.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

void DebugOutput(std::string_view text);

// Collects every debug line written while it lives (for tests).
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(std::string_view fragment) const;
    void Add(std::string_view text);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace platform
