#include "common/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/program_folder.h"
#include "platform/base/tick.h"

namespace common {
namespace {

// flock has no timed form, so the wait polls; the tick and the sleeper are
// the installable ones, which lets tests hold the lock without waiting.
bool LockWithin(int fd, uint32_t timeoutMs) {
    const uint32_t start = platform::TickCount();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (platform::TickCount() - start >= timeoutMs) return false;
        platform::SleepMs(1);
    }
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

}  // namespace

LogFile* LogFile::Instance() {
    // Never destroyed: threads may still log while the process exits.
    static LogFile* const instance = new LogFile(PathForProgram(platform::ProgramPath()));
    return instance;
}

std::filesystem::path LogFile::PathForProgram(const std::filesystem::path& program) {
    std::filesystem::path path = program;
    path.replace_extension(".log");
    return path;
}

LogFile::LogFile(std::filesystem::path path) : path_(std::move(path)) { Truncate(); }

void LogFile::Truncate() {
    platform::FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

void LogFile::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormatV(format, args);
    va_end(args);
    WriteMessage(std::move(message));
}

void LogFile::WriteMessage(std::string message) {
    // Closing the descriptor also lets the lock go.
    platform::FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.Valid() && !LockWithin(fd.Get(), kLockWaitMs)) return;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CutToCharacters(message, kMaxMessageChars);
    platform::DebugOutput(message);
    if (!fd.Valid()) return;
    // One write per line, so that a reader without the lock still never sees
    // a line torn by another writer.
    platform::WriteAll(fd.Get(), message + kSeparator + FormatAsctime(local) + "\n");
}

std::string FormatAsctime(const std::tm& time) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (time.tm_wday >= 0 && time.tm_wday < 7) ? kDays[time.tm_wday] : "???";
    const char* month = (time.tm_mon >= 0 && time.tm_mon < 12) ? kMonths[time.tm_mon] : "???";
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", day, month, time.tm_mday, time.tm_hour,
                  time.tm_min, time.tm_sec, 1900 + time.tm_year);
    return text;
}

void CutToCharacters(std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        if (continuation && chars > 0) continue;
        if (chars == maxChars) {
            text.resize(i);
            return;
        }
        ++chars;
    }
}

}  // namespace common
