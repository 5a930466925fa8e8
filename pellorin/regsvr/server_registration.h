#pragma once
// Registering a component library from outside it, as kvdregsvr and the
// installer do: load the library and call its entry point.
//
//   machine, register      DllRegisterServer()
//   machine, unregister    DllUnregisterServer()
//   user, register         DllInstall(true, u"user")
//   user, unregister       DllInstall(false, u"user")

#include <filesystem>
#include <string>

#include "platform/com/hresult.h"

namespace pellorin::regsvr {

enum class RegistrationScope { Machine, User };

struct RegistrationOutcome {
    platform::com::HRESULT result = platform::com::S_OK;
    std::string entryPoint;  // the one called or looked for
    std::string detail;      // the loader's message when the library did not load
};

// `module` must be absolute (the library records its own path as loaded).
// E_MODULE_NOT_FOUND when it does not load, CO_E_ERRORINDLL when it lacks
// the entry point, else what the entry point returned.
RegistrationOutcome RunServerRegistration(const std::filesystem::path& module, RegistrationScope scope,
                                          bool unregister);

}  // namespace pellorin::regsvr
