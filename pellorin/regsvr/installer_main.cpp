// pellorin: the player control's installer, which the launcher runs from
// its own folder as "pellorin /verysilent" when it cannot create the
// control. It registers libpellorin.so for the current user (the launcher
// runs as that user, who may not write the machine's hive).
//
//   pellorin [/verysilent] [MODULE]
//
// "/verysilent" is recognised whole, in any letter case, with blanks around
// it ignored, before anything is taken for a path (on this system it looks
// like one). The library is MODULE when given, else the libpellorin.so
// beside this program, else the one in ../lib from it (the build tree).
// Silent, nothing goes to standard output; failures still go to standard
// error. Exit 0 once registered, 1 when the registration failed.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "pellorin/regsvr/server_registration.h"
#include "platform/base/text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSilentSwitch = "/verysilent";
constexpr const char* kLibraryName = "libpellorin.so";

bool IsSilentSwitch(std::string_view argument) {
    const size_t first = argument.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    argument = argument.substr(first, argument.find_last_not_of(" \t") - first + 1);
    return platform::EqualsIgnoreAsciiCase(argument, kSilentSwitch);
}

// The library beside the program, else in ../lib; empty when neither is.
fs::path FindLibrary() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const fs::path& candidate : {self.parent_path() / kLibraryName,
                                      self.parent_path().parent_path() / "lib" / kLibraryName}) {
        if (fs::is_regular_file(candidate, error)) return fs::canonical(candidate, error);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    std::string given;
    for (int i = 1; i < argc; ++i) {
        if (IsSilentSwitch(argv[i])) {
            silent = true;
        } else if (given.empty()) {
            given = argv[i];
        } else {
            std::fprintf(stderr, "usage: pellorin [/verysilent] [MODULE]\n");
            return 2;
        }
    }
    std::error_code error;
    const fs::path library = given.empty() ? FindLibrary() : fs::canonical(given, error);
    if (library.empty()) {
        std::fprintf(stderr, "pellorin: %s not found: %s\n", given.empty() ? kLibraryName : given.c_str(),
                     platform::com::ResultText(platform::com::E_MODULE_NOT_FOUND).c_str());
        return 1;
    }
    const pellorin::regsvr::RegistrationOutcome outcome = pellorin::regsvr::RunServerRegistration(
        library, pellorin::regsvr::RegistrationScope::User, /*unregister=*/false);
    if (platform::com::Failed(outcome.result)) {
        std::fprintf(stderr, "pellorin: cannot register %s: %s%s%s\n", library.c_str(),
                     platform::com::ResultText(outcome.result).c_str(), outcome.detail.empty() ? "" : ": ",
                     outcome.detail.c_str());
        return 1;
    }
    if (!silent) std::printf("pellorin: the player control is registered for this user (%s)\n", library.c_str());
    return 0;
}
