#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/debug_output.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/replace_file.h"
#include "platform/com/hive_text.h"
#include "platform/com/registry_names.h"

namespace platform::com {
namespace {

constexpr const char* kHiveName = "classes";
constexpr const char* kLockName = "classes.lock";

enum class HiveState { Read, Broken };

struct LoadedHive {
    HiveState state = HiveState::Read;
    RegistryKey root;
};

// A broken hive is reported once per file and process: every read of it
// would otherwise repeat the same line.
void ReportBrokenOnce(const std::filesystem::path& path) {
    static std::mutex mutex;
    static auto* reported = new std::set<std::string>();
    std::lock_guard lock(mutex);
    if (reported->insert(path.string()).second) {
        DebugOutput("com: the registry hive " + path.string() +
                    " does not parse; it reads as empty and is not written");
    }
}

// The whole file, reading at most one chunk past the bound so that an
// oversized file is refused without being read in full. None when it cannot
// be read (a missing file gives "").
std::optional<std::string> ReadBounded(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16 * 1024];
    while (bytes.size() <= kMaxHiveBytes) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

LoadedHive Load(const std::filesystem::path& path) {
    const auto bytes = ReadBounded(path);
    // A missing or empty file is an empty hive: nothing is lost by writing it.
    if (bytes && bytes->empty()) return {};
    auto root = bytes ? ParseHive(*bytes) : std::nullopt;
    if (!root) {
        ReportBrokenOnce(path);
        return {HiveState::Broken, {}};
    }
    return {HiveState::Read, std::move(*root)};
}

// Holds the exclusive lock of a hive's lock file while it lives.
FileDescriptor LockHive(const std::filesystem::path& folder) {
    FileDescriptor fd(::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.Valid()) return fd;
    int locked;
    do {
        locked = ::flock(fd.Get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return FileDescriptor();
    return fd;
}

std::filesystem::path UserDataFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
}

}  // namespace

std::filesystem::path HivePath(RegistryScope scope) {
    if (const char* root = std::getenv(kRegistryVariable); root && *root) {
        return std::filesystem::path(root) / (scope == RegistryScope::User ? "user" : "machine") / kHiveName;
    }
    if (scope == RegistryScope::Machine) return std::filesystem::path("/var/lib/kvdsuite/registry") / kHiveName;
    return UserDataFolder() / "kvdsuite" / "registry" / kHiveName;
}

RegistryKey LoadHive(RegistryScope scope) { return Load(HivePath(scope)).root; }

HRESULT ApplyRegistryEdit(RegistryScope scope, const RegistryEdit& edit) {
    if (!edit.Valid()) return E_INVALIDARG;
    const std::filesystem::path path = HivePath(scope);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return REGDB_E_WRITEREGDB;
    const FileDescriptor lock = LockHive(path.parent_path());
    if (!lock.Valid()) return REGDB_E_WRITEREGDB;

    LoadedHive hive = Load(path);
    if (hive.state == HiveState::Broken) return REGDB_E_WRITEREGDB;
    RegistryKey edited = hive.root;
    edit.ApplyTo(edited);
    if (edited == hive.root) return S_FALSE;
    const auto text = FormatHive(edited);
    if (!text) return REGDB_E_WRITEREGDB;
    // The replacement is flushed to the disk before the rename, so a crash
    // leaves the old hive or the new one.
    return ReplaceFileContents(path, *text) ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace platform::com
