/*
 * Reads the user hive layered over the machine hive. A path is split and checked once, then looked
 * up first in the user's key tree and then in the machine's. OpenKey and QueryValue take a whole
 * key from one hive, while Subkeys merges the children of both.
 */
#include "platform/com/registry_view.h"

#include <algorithm>

#include "platform/base/text.h"
#include "platform/com/registry.h"
#include "platform/com/registry_names.h"

namespace platform::com {

RegistryView RegistryView::Load() { return RegistryView(LoadHive(RegistryScope::User), LoadHive(RegistryScope::Machine)); }

const RegistryKey* RegistryView::OpenKey(std::string_view keyPath) const {
    const auto path = SplitKeyPath(keyPath);
    if (!path) return nullptr;
    // A user key wins whole, so QueryValue gives nullopt for a value that only the machine's copy
    // of the key holds.
    if (const RegistryKey* key = user_.Find(*path)) return key;
    return machine_.Find(*path);
}

std::optional<std::string> RegistryView::QueryValue(std::string_view keyPath, std::string_view valueName) const {
    const RegistryKey* key = OpenKey(keyPath);
    if (!key) return std::nullopt;
    return key->Value(valueName);
}

std::vector<std::string> RegistryView::Subkeys(std::string_view keyPath) const {
    std::vector<std::string> names;
    const auto path = SplitKeyPath(keyPath);
    if (!path) return names;
    for (const RegistryKey* hive : {&user_, &machine_}) {
        if (const RegistryKey* key = hive->Find(*path)) {
            for (const RegistryKey& subkey : key->Subkeys()) names.push_back(subkey.Name());
        }
    }
    // Stable, so that of two spellings of one name the user's comes first
    // and is the one kept.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    // std::unique removes only adjacent duplicates, so the sort above must run first. Example:
    // user "Foo" and machine "foo" sort next to each other with the user's first, and "foo" is
    // erased.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return EqualsIgnoreAsciiCase(a, b); }),
                names.end());
    return names;
}

}  // namespace platform::com
