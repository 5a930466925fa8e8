#pragma once
// Registration of the library's classes, application and type library in
// one hive of the component registry (platform/com/registry.h), each call
// one transaction: a registration that fails leaves the hive as it was.

#include <filesystem>

#include "platform/com/hresult.h"
#include "platform/com/registry.h"

namespace pellorin::module {

// Writes scripts 101, 103 and 104 and the type library's keys, with
// `module` (absolute) as the library's path. S_OK, or the failure of
// ApplyRegistryEdit (E_INVALIDARG for a path the registry cannot hold).
platform::com::HRESULT RegisterModule(platform::com::RegistryScope scope, const std::filesystem::path& module);
// Removes what RegisterModule wrote except the shared roots AppID and
// CLSID; the type library's key goes with the TypeLib folders it leaves
// empty. S_OK (S_FALSE when nothing was registered) or the failure of
// ApplyRegistryEdit.
platform::com::HRESULT UnregisterModule(platform::com::RegistryScope scope);

}  // namespace pellorin::module
