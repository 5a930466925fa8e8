#include "pellorin/module/module_path.h"

#include <dlfcn.h>

#include <system_error>

namespace pellorin::module {

std::filesystem::path ThisModulePath() {
    // Any address inside the library names it; the loader keeps the name it
    // was opened by, which is absolute when the host resolved it (the
    // registry's paths and kvdregsvr's are) and else relative to the folder
    // the host started in.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ThisModulePath), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0') {
        return {};
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, error);
    if (error) return {};
    return absolute.lexically_normal();
}

}  // namespace pellorin::module
