#include "pellorin/regsvr/server_registration.h"

#include <dlfcn.h>


namespace pellorin::regsvr {

namespace com = platform::com;

RegistrationOutcome RunServerRegistration(const std::filesystem::path& module, RegistrationScope scope,
                                          bool unregister) {
    RegistrationOutcome outcome;
    if (scope == RegistrationScope::User) {
        outcome.entryPoint = "DllInstall";
    } else {
        outcome.entryPoint = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    }
    // The library stays loaded until the process ends: objects it made may
    // outlive this call in a host, and unloading buys nothing here.
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        outcome.detail = error != nullptr ? error : "";
        outcome.result = com::E_MODULE_NOT_FOUND;
        return outcome;
    }
    void* entry = dlsym(library, outcome.entryPoint.c_str());
    if (entry == nullptr) {
        outcome.result = com::CO_E_ERRORINDLL;
        return outcome;
    }
    if (scope == RegistrationScope::User) {
        outcome.result = reinterpret_cast<com::HRESULT (*)(bool, const char16_t*)>(entry)(!unregister, u"user");
    } else {
        outcome.result = reinterpret_cast<com::HRESULT (*)()>(entry)();
    }
    return outcome;
}

}  // namespace pellorin::regsvr
