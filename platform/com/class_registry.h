#pragma once
// The class registry: which library serves which class (the in-process
// server of a CLSID) and which class a ProgID names, read from and written
// to the component registry (registry.h) under the keys the platform the
// system was written for uses:
//
//   CLSID\{76C302FA-9DEA-4EEF-B263-23ABFF9384AA}\InprocServer32
//       default value: the absolute path of the library
//   Pellorin.KVDPlayerCtrl\CLSID      default value: the class's CLSID text
//   Pellorin.KVDPlayerCtrl\CurVer     default value: the current ProgID
//
// Threads: any.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/registry.h"

namespace platform::com {

// Records `library` as the class's in-process server in the user hive:
// S_OK (also when it was recorded already), E_INVALIDARG for a path that is
// not absolute, REGDB_E_WRITEREGDB when the hive cannot be written.
HRESULT RegisterInprocServer(const CLSID& clsid, const std::filesystem::path& library);
// Removes the class's key, with everything below it, from the user hive:
// S_OK, S_FALSE when there was none, or a failure of ApplyRegistryEdit.
HRESULT UnregisterServer(const CLSID& clsid);
// The registered library (the user's registration, else the machine's);
// nothing when the class is not registered or its entry does not hold an
// absolute path.
std::optional<std::filesystem::path> FindInprocServer(const CLSID& clsid);

// The class a ProgID names. When the ProgID has a CurVer naming another
// ProgID that has a CLSID, that one is taken (one hop, no further);
// otherwise the ProgID's own CLSID. S_OK; E_POINTER for a null `clsid`;
// CO_E_CLASSSTRING when the ProgID is not registered or its CLSID text is
// not a GUID (*clsid is then all zero).
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);

}  // namespace platform::com
