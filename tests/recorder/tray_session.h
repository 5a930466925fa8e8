#pragma once
// Process tests of the recorder: dramsel installed in a temporary folder with
// its settings, beside two copies of the morvell tool standing in for the
// tray controller ("Morvell") and the settings wizard ("Kestrin"), and a
// session of morvell steering it (tools/tray_controller).

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace recorder_test {

class RecorderFolder {
public:
    // Copies dramsel and morvell from the build's bin folder and writes
    // Kestrin.ini with savepath = the folder and `extraSettings` lines.
    explicit RecorderFolder(const std::vector<std::string>& extraSettings = {});

    const std::filesystem::path& Path() const { return temp_.path(); }
    std::filesystem::path Recording() const { return temp_ / "Screen.kvd"; }
    std::filesystem::path IpcFolder() const { return temp_ / "ipc"; }

private:
    testsupport::TempDir temp_;
};

// One run of `morvell <folder>/dramsel steps...`; its standard output and
// error (and the recorder's, which it passes on) come as lines.
class TraySession {
public:
    // Environment: this process's, with KVD_IPC_DIR set to the folder's ipc
    // folder and each of `environment` set (a value of none removes it).
    // `fileSizeLimit` (bytes) bounds every file that morvell and the
    // recorder write (RLIMIT_FSIZE).
    TraySession(const RecorderFolder& folder, const std::vector<std::string>& steps,
                const testsupport::EnvironmentChanges& environment = {},
                std::optional<uint64_t> fileSizeLimit = std::nullopt);
    ~TraySession();
    TraySession(const TraySession&) = delete;
    TraySession& operator=(const TraySession&) = delete;

    // The next line, without its line feed; none at the end of the output.
    std::optional<std::string> ReadLine();
    // Reads lines up to and with `line`; false when the output ends first.
    bool ReadUntil(const std::string& line);
    void WriteLine(const std::string& line);

    // Reads the rest, waits for morvell to end; every line read so far and
    // since, and whether morvell ended with 0.
    std::vector<std::string> Finish(bool* succeeded = nullptr);

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    int input_ = -1;
    std::vector<std::string> lines_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line);

}  // namespace recorder_test
