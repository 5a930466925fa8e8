#include "platform/media/av_library.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/base/debug_output.h"

extern "C" {
#include <libavutil/log.h>
}

namespace platform {
namespace {

// FFmpeg prints to stderr by default; the suite's programs have no console,
// so its lines go where the rest of the diagnostics go.
void ForwardLog(void* object, int level, const char* format, va_list args) {
    if (level > av_log_get_level()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(object, level, format, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) DebugOutput("ffmpeg: " + text);
}

}  // namespace

void EnsureMediaLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(ForwardLog);
    });
}

}  // namespace platform
