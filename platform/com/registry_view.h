#pragma once
// RegistryView: the user hive over the machine hive, as one classes root
// for reading. Each key is taken whole from the user hive when it has that
// key, else from the machine hive: a class registered by the user hides the
// machine's registration of it, values and all. Subkey lists are the union
// of both hives.
//
// A view is a snapshot: Load() reads both hives once, so that several reads
// (a ProgID, then its CLSID, then the server) agree with each other.
// Threads: a plain value.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/registry_key.h"

namespace platform::com {

class RegistryView {
public:
    RegistryView(RegistryKey user, RegistryKey machine) : user_(std::move(user)), machine_(std::move(machine)) {}
    // Both hives as their files hold them now (registry.h).
    static RegistryView Load();

    // The key at the path ('\'-separated, ASCII case-insensitive): the
    // user's, else the machine's; null when neither has it or the path is
    // invalid. The pointer lives as long as the view.
    const RegistryKey* OpenKey(std::string_view keyPath) const;
    // A value of that key ("" the default value); none when the key or the
    // value is missing.
    std::optional<std::string> QueryValue(std::string_view keyPath, std::string_view valueName) const;
    // Names of the key's subkeys in both hives, each once (in the user's
    // spelling when both have it), in NameLess order; empty when the key is
    // missing.
    std::vector<std::string> Subkeys(std::string_view keyPath) const;

private:
    RegistryKey user_;
    RegistryKey machine_;
};

}  // namespace platform::com
