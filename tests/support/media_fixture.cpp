/*
 * Makes ffmpeg output files for tests and caches them in a shared folder. Each file is keyed by
 * its output mode and argument list, which are written beside it as "<name>.args". FfmpegFixture
 * builds the key, takes an exclusive flock on the folder's ".lock" file, and returns the cached
 * file when both the file and a matching key exist. Otherwise it runs ffmpeg into a "partial-"
 * file, renames that over the target and writes the key last. Test processes that share the folder
 * take turns on the lock, so only one of them makes a given file at a time.
 */
#include "tests/support/media_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// A folder named by the environment is created if missing. Without one, a function-local static
// TempDir gives a single folder for the life of this process.
std::filesystem::path CacheFolder() {
    if (const char* folder = std::getenv("KVD_TEST_CACHE"); folder && *folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }
    static const TempDir fallback;
    return fallback.path();
}

// Holds an exclusive flock on the cache folder's lock file.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(open((folder / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        // flock blocks until no other process holds the lock. The lock goes when the destructor
        // closes the descriptor.
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + folder.string());
    }
    ~FolderLock() { close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::filesystem::path FfmpegFixture(const std::string& name, const std::vector<std::string>& arguments,
                                    FixtureOutput output) {
    const std::filesystem::path folder = CacheFolder();
    const std::filesystem::path target = folder / name;
    const std::filesystem::path keyFile = folder / (name + ".args");
    // Example: Stdout with arguments {"-i", "x"} gives the key "stdout\n-i\nx\n", so changing the
    // mode or any argument makes the file again.
    std::string key = output == FixtureOutput::Stdout ? "stdout\n" : "file\n";
    for (const std::string& argument : arguments) key += argument + "\n";

    const FolderLock lock(folder);
    // The check runs only under the lock, so another process's partial work is never seen. A
    // missing key file reads as empty text, which never matches, since every key starts with a
    // mode line.
    if (std::filesystem::exists(target) && ReadText(keyFile) == key) return target;

    // The partial file keeps the name's extension, from which ffmpeg takes
    // the format when the arguments do not name one.
    const std::filesystem::path partial = folder / ("partial-" + name);
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(output == FixtureOutput::Stdout ? "pipe:1" : partial.string());
    std::string printed;
    if (!RunProgram(command, printed)) throw std::runtime_error("ffmpeg could not make " + name);
    // In Stdout mode the captured output goes to the partial file, so both modes end at the same
    // rename.
    if (output == FixtureOutput::Stdout) std::ofstream(partial, std::ios::binary) << printed;
    // A failing ffmpeg throws before this point, so the target and key are not touched.
    std::filesystem::rename(partial, target);
    std::ofstream(keyFile, std::ios::binary) << key;
    return target;
}

}  // namespace testsupport
