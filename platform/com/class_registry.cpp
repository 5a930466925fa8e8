#include "platform/com/class_registry.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace platform::com {
namespace {

constexpr const char* kServerValue = "InprocServer32";

std::filesystem::path ClassFolder(const CLSID& clsid) { return RegistryRoot() / "CLSID" / ToString(clsid); }

}  // namespace

std::filesystem::path RegistryRoot() {
    if (const char* root = std::getenv(kRegistryVariable); root && *root) return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/') {
        return std::filesystem::path(data) / "kvdsuite" / "registry";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "share" / "kvdsuite" / "registry";
}

HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& library) {
    if (!library.is_absolute()) return E_INVALIDARG;
    const std::filesystem::path folder = ClassFolder(clsid);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return E_FAIL;
    const std::filesystem::path value = folder / kServerValue;
    const std::filesystem::path temporary =
        folder / (std::string(kServerValue) + ".new." + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << library.string() << '\n';
        if (!out.flush()) return E_FAIL;
    }
    std::filesystem::rename(temporary, value, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterServer(const CLSID& clsid) {
    std::error_code error;
    const auto removed = std::filesystem::remove_all(ClassFolder(clsid), error);
    if (error) return E_FAIL;
    return removed > 0 ? S_OK : S_FALSE;
}

std::optional<std::filesystem::path> FindInprocServer(const CLSID& clsid) {
    std::ifstream in(ClassFolder(clsid) / kServerValue, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    const std::filesystem::path library(line);
    // Only an absolute path is used: a bare name would be searched for by the
    // loader in places the registration never named.
    if (!library.is_absolute()) return std::nullopt;
    return library;
}

}  // namespace platform::com
