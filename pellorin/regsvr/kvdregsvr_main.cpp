// kvdregsvr: registers or unregisters a component library.
//
//   kvdregsvr [--user | --machine] [--unregister] MODULE
//
// --machine (the default) writes the machine's hive through
// DllRegisterServer/DllUnregisterServer, --user the current user's through
// DllInstall with "user" (server_registration.h). MODULE is resolved to its
// absolute path first. Exit 0 on success; on failure the result is printed
// as 0x%08X and the exit code is 1; 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "pellorin/regsvr/server_registration.h"

namespace {

using pellorin::regsvr::RegistrationScope;

int Usage() {
    std::fprintf(stderr, "usage: kvdregsvr [--user | --machine] [--unregister] MODULE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    RegistrationScope scope = RegistrationScope::Machine;
    bool scopeGiven = false;
    bool unregister = false;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "--user" || argument == "--machine") && !scopeGiven && module.empty()) {
            scope = argument == "--user" ? RegistrationScope::User : RegistrationScope::Machine;
            scopeGiven = true;
        } else if (argument == "--unregister" && !unregister && module.empty()) {
            unregister = true;
        } else if (module.empty() && !argument.empty() && !argument.starts_with("--")) {
            module = argument;
        } else {
            return Usage();
        }
    }
    if (module.empty()) return Usage();

    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(module, error);
    pellorin::regsvr::RegistrationOutcome outcome;
    if (error) {
        outcome.result = platform::com::E_MODULE_NOT_FOUND;
        outcome.detail = error.message();
    } else {
        outcome = pellorin::regsvr::RunServerRegistration(resolved, scope, unregister);
    }
    if (platform::com::Failed(outcome.result)) {
        std::fprintf(stderr, "kvdregsvr: %s: %s failed: %s%s%s\n", module.c_str(),
                     outcome.entryPoint.empty() ? "loading" : outcome.entryPoint.c_str(),
                     platform::com::ResultText(outcome.result).c_str(), outcome.detail.empty() ? "" : ": ",
                     outcome.detail.c_str());
        return 1;
    }
    std::printf("kvdregsvr: %s: %s succeeded\n", resolved.c_str(), outcome.entryPoint.c_str());
    return 0;
}
