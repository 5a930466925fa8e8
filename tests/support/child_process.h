#pragma once
// What process tests need to start the suite's programs and tools: the
// build's program folder, an argument or environment list in the form exec
// wants, a program run for its output, and the messages of a program's log
// file.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// $KVD_BIN_DIR, set for every test; throws std::runtime_error when unset.
std::filesystem::path BinFolder();

// NAME=VALUE changes to an environment; a value of none removes the name.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Strings kept with the null-terminated pointer array exec takes.
class StringList {
public:
    explicit StringList(std::vector<std::string> strings);
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    char** data() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// This process's environment with `changes` applied, in order.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes);

// Changes that preload `library`; an AddressSanitizer runtime, which
// insists on coming first among preloaded libraries, is told to allow it.
EnvironmentChanges PreloadEnvironment(const std::string& library);

// What a program run to its end left: its exit code (-1 when a signal ended
// it) and what it wrote to its standard output (and error, when asked).
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

enum class CapturedStreams { OutputAndErrors, OutputOnly };

// Runs `program` (looked up on PATH when it names no folder) with
// `arguments` in this process's environment changed by `changes`, standard
// input from /dev/null, and waits for it to end. Throws std::runtime_error when it cannot be started.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& changes = {},
                      CapturedStreams streams = CapturedStreams::OutputAndErrors);

// Runs a command line (`commandLine[0]` looked up on PATH) and collects its
// standard output; false when it could not start or did not end with 0.
bool RunProgram(std::vector<std::string> commandLine, std::string& output);

// The message texts of a log file (LogFile's lines), without the separator
// and the time.
std::vector<std::string> LogMessages(const std::filesystem::path& path);

}  // namespace testsupport
