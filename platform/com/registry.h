#pragma once
// The component registry: two hive files of string-valued keys, one for the
// user and one for the machine, standing for the classes root of the
// platform the system was written for. A read sees, key by key, the user's
// key when the user hive has it, else the machine's (registry_view.h); a
// write changes one hive in one transaction (ApplyRegistryEdit).
//
// Where the hives live:
//   KVD_COM_REGISTRY set and not empty (tests point it at a temporary
//   folder):  <root>/user/classes and <root>/machine/classes
//   otherwise: $XDG_DATA_HOME/kvdsuite/registry/classes (or
//   $HOME/.local/share/kvdsuite/registry/classes) for the user,
//   /var/lib/kvdsuite/registry/classes for the machine.
// Beside each hive, "classes.lock" serialises writers; the hive itself is
// replaced by a rename on every write, so it cannot carry the lock.
//
// A hive file is UTF-8 text, bounded (registry_names.h):
//   KVD registry 1
//   [CLSID\{BF478CE6-5492-4BD1-8DC7-C4E5B56AA39C}\InprocServer32]
//   @="/usr/lib/kvdsuite/libpellorin.so"
//   "ThreadingModel"="Apartment"
// one section per key, full path from the root, keys and values in name
// order (registry_key.h); "@" is the default value;
// '\', '"' and control characters in quoted names and texts are escaped
// (hive_text.h). A missing hive is empty. A hive that does not parse (other
// version, malformed, over the bound) reads as empty, is reported once per
// process to the debug output, and is never written over: a write to it
// fails with REGDB_E_WRITEREGDB until somebody repairs or removes it.
//
// Threads: any. Every call reads the files anew; writers in any process
// are serialised by the lock, and readers see a hive before or after a
// transaction, never a part of one.

#include <filesystem>

#include "platform/com/hresult.h"
#include "platform/com/registry_edit.h"
#include "platform/com/registry_key.h"
#include "platform/com/registry_view.h"

namespace platform::com {

inline constexpr const char* kRegistryVariable = "KVD_COM_REGISTRY";

enum class RegistryScope { User, Machine };

// The hive file of the scope (it need not exist).
std::filesystem::path HivePath(RegistryScope scope);

// The hive's root key as the file holds it now; empty when the file is
// missing or does not parse.
RegistryKey LoadHive(RegistryScope scope);

// One transaction on the scope's hive: take the lock, load the hive, make
// the edit's changes, write the result to a temporary file beside it, flush
// it to the disk and rename it over the hive. Results:
//   S_OK                the hive now holds the changes
//   S_FALSE             they changed nothing; the file was not written
//   E_INVALIDARG        the edit is invalid; nothing was written
//   REGDB_E_WRITEREGDB  the hive does not parse, the result would pass the
//                       size bound, or the folder, lock or file cannot be
//                       made or written; the hive is as it was
HRESULT ApplyRegistryEdit(RegistryScope scope, const RegistryEdit& edit);

}  // namespace platform::com
