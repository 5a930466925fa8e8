#pragma once
// LogFile: the diagnostic lines of the recorder and of the capture server.
// The file lies beside the program and carries the program's name with the
// extension "log" (dramsel -> dramsel.log); creating the instance empties it,
// so the file only ever holds the lines of the current run. Every message
// also goes to platform::DebugOutput.
//
// Line format (UTF-8, LF-terminated):
//     <message>------<local time in asctime form>
// e.g. "socket failed:111------Thu Jan  1 09:05:07 2026". A message is cut to
// its first 1023 characters (never inside a UTF-8 sequence); a message that
// itself ends in "\n" puts the separator and time on the next line.
//
// Serialisation: each Write opens the file and takes an exclusive flock(2) on
// it for the one line, waiting at most 300 ms (measured with the installable
// platform tick and sleeper). When the lock is not obtained in time the line
// is dropped entirely: nothing reaches the file or the debug output. As each
// Write has its own open file description, the lock orders the threads of
// one process and other processes writing the same file alike; another
// program that wants whole lines takes the same lock.
//
// Thread safety: Write may be called from any thread at once.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace common {

class LogFile {
public:
    static constexpr uint32_t kLockWaitMs = 300;
    static constexpr size_t kMaxMessageChars = 1023;
    static constexpr const char* kSeparator = "------";

    // The process's one instance for the running program's log file, made on
    // the first call (which empties the file) and never destroyed.
    static LogFile* Instance();

    // A log writer for `path`; empties the file (see Truncate).
    explicit LogFile(std::filesystem::path path);
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Empties the file, creating it when missing. A failure is not reported;
    // later writes try to create the file again.
    void Truncate();

    // printf-style; the formatted text is UTF-8. Writes one line as above.
    // When the file cannot be opened the message still goes to the debug
    // output.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::filesystem::path& Path() const { return path_; }

    // The log file of a program: its extension replaced by ".log", or ".log"
    // added to a name that has none.
    static std::filesystem::path PathForProgram(const std::filesystem::path& program);

private:
    void WriteMessage(std::string message);

    std::filesystem::path path_;
};

// asctime's text without its newline, with English names whatever the
// locale: "Www Mmm dd hh:mm:ss yyyy", the day right-aligned in two places.
std::string FormatAsctime(const std::tm& time);

// Cuts UTF-8 text after its first `maxChars` characters. A byte that does
// not continue a sequence counts as one character.
void CutToCharacters(std::string& text, size_t maxChars);

// The process's log writer, set from LogFile::Instance during static
// initialisation. Static initialisers in other files must call
// LogFile::Instance() instead, as their order against this one is not fixed.
extern LogFile* g_log;

}  // namespace common
