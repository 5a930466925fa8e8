/*
 * Sends debug lines to stderr when enabled and to every registered DebugCapture. Captures register
 * themselves for their lifetime in a process-wide list guarded by one mutex.
 */
#include "platform/base/debug_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

std::mutex& CapturesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<DebugCapture*>& Captures() {
    static std::vector<DebugCapture*> captures;
    return captures;
}

bool ToStderr() {
    // Read once, on the first call, so a later change to KVD_DEBUG_OUTPUT in the same run is not
    // seen.
    static const bool enabled = [] {
        const char* value = std::getenv("KVD_DEBUG_OUTPUT");
        return value != nullptr && *value != '\0';
    }();
    return enabled;
}

}  // namespace

void DebugOutput(std::string_view text) {
    if (ToStderr()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
    // Held while lines are added, so a capture cannot be destroyed while this loop uses it.
    std::lock_guard lock(CapturesMutex());
    for (DebugCapture* capture : Captures()) capture->Add(text);
}

DebugCapture::DebugCapture() {
    std::lock_guard lock(CapturesMutex());
    Captures().push_back(this);
}

DebugCapture::~DebugCapture() {
    std::lock_guard lock(CapturesMutex());
    auto& all = Captures();
    // Removes every entry for this capture, so no line reaches it after this.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DebugCapture::Add(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> DebugCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool DebugCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

}  // namespace platform
