#pragma once
// The class registry: which library serves which class (the in-process
// server of a CLSID). File-backed, one folder per class, like the registry
// keys it stands for:
//
//   <root>/CLSID/{76C302FA-9DEA-4EEF-B263-23ABFF9384AA}/InprocServer32
//       one line: the absolute path of the library
//
// The root is the folder named by the environment variable KVD_COM_REGISTRY
// when it is set and not empty (tests point it at a temporary folder),
// otherwise $XDG_DATA_HOME/kvdsuite/registry, otherwise
// $HOME/.local/share/kvdsuite/registry.
//
// Threads: any. Every call reads or writes the files anew; a registration
// replaces its file in one step (rename), so a reader sees the old path or
// the new one.

#include <filesystem>
#include <optional>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform::com {

inline constexpr const char* kRegistryVariable = "KVD_COM_REGISTRY";

std::filesystem::path RegistryRoot();

// Records `library` as the class's in-process server. E_INVALIDARG for a
// path that is not absolute; E_FAIL when the entry cannot be written.
HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& library);
// Removes the class's entry: S_OK, or S_FALSE when there was none.
HRESULT UnregisterServer(const CLSID& clsid);
// The registered library; nothing when the class is not registered or its
// entry does not hold an absolute path.
std::optional<std::filesystem::path> FindInprocServer(const CLSID& clsid);

}  // namespace platform::com
