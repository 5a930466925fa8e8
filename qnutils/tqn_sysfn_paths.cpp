/*
 * Resolves the launcher's folders and creates missing ones through std::filesystem without
 * reporting errors: a query that fails leaves its input or a default in place. ModuleDir and
 * TempDir pass their folder through LongPath and end it with "/", so a file name can be appended
 * directly.
 */
#include <cstdlib>
#include <filesystem>

#include "platform/base/program_folder.h"
#include "qnutils/tqn_sysfn.h"

namespace qnutils {
namespace {

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The slash is kept, so "/a/b.txt" gives "/a/"; a name without any slash gives an empty text,
// which ForceFileDir takes as nothing to create.
std::string FolderPart(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

void TQNSysfn::ForceFileDir(std::string_view filePath) {
    const std::string folder = FolderPart(filePath);
    if (folder.empty()) return;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) std::filesystem::create_directories(folder, error);
}

std::string TQNSysfn::LongPath(std::string_view path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(path), error);
    return error ? std::string(path) : canonical.string();
}

// The program path is made canonical before its folder is cut, so a launch through a link gives
// the folder of the link's target.
std::string TQNSysfn::ModuleDir() { return WithTrailingSlash(FolderPart(LongPath(platform::ProgramPath().string()))); }

std::string TQNSysfn::TempDir() {
    std::string folder = "/tmp";
    std::error_code error;
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0' &&
                                                    std::filesystem::is_directory(tmpdir, error)) {
        folder = tmpdir;
    }
    return WithTrailingSlash(LongPath(folder));
}

}  // namespace qnutils
