#pragma once
// RegistryKey: one key of a registry hive held in memory, with its string
// values and its subkeys. Names of keys and values compare ASCII
// case-insensitively and keep the case they were first written with; the
// default value is the value named "". Subkeys and values are kept in the
// order of NameLess (registry_names.h), so a lookup is a binary search and
// a hive is listed and written in one order whatever order made it.
//
// Threads: a key is a plain value; share it only read-only.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::com {

class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    // The value's text; none when the key has no such value.
    std::optional<std::string> Value(std::string_view name) const;
    // Sets (adds or replaces) a value.
    void SetValue(std::string_view name, std::string_view text);
    void RemoveValue(std::string_view name);
    // (name, text) in name order.
    const std::vector<std::pair<std::string, std::string>>& Values() const { return values_; }

    // The direct subkey; null when there is none. The pointer lives until
    // this key's subkeys change.
    const RegistryKey* Subkey(std::string_view name) const;
    RegistryKey* Subkey(std::string_view name);
    // The subkey, added (empty) when missing.
    RegistryKey& EnsureSubkey(std::string_view name);
    // Removes the subkey, if any, with everything below it.
    void RemoveSubkey(std::string_view name);
    const std::vector<RegistryKey>& Subkeys() const { return subkeys_; }

    // The key at a path of subkey names below this one; null when any of
    // them is missing. An empty path is this key.
    const RegistryKey* Find(const std::vector<std::string>& path) const;
    RegistryKey* Find(const std::vector<std::string>& path);

    // Same names (exactly), values and subkeys, in the same order.
    bool operator==(const RegistryKey&) const = default;

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<RegistryKey> subkeys_;
};

}  // namespace platform::com
