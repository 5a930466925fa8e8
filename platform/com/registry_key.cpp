#include "platform/com/registry_key.h"

#include <algorithm>

#include "platform/base/text.h"

namespace platform::com {
namespace {

// Hives are small (a few dozen keys per registered class), so a linear
// search keeps the order things were written in at no noticeable cost.
template <typename Range, typename NameOf>
auto FindByName(Range& range, std::string_view name, NameOf nameOf) {
    return std::find_if(range.begin(), range.end(),
                        [&](const auto& item) { return EqualsIgnoreAsciiCase(nameOf(item), name); });
}

const std::string& ValueName(const std::pair<std::string, std::string>& value) { return value.first; }
const std::string& KeyName(const RegistryKey& key) { return key.Name(); }

}  // namespace

std::optional<std::string> RegistryKey::Value(std::string_view name) const {
    const auto found = FindByName(values_, name, ValueName);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void RegistryKey::SetValue(std::string_view name, std::string_view text) {
    const auto found = FindByName(values_, name, ValueName);
    if (found == values_.end()) {
        values_.emplace_back(std::string(name), std::string(text));
    } else {
        found->second = std::string(text);
    }
}

void RegistryKey::RemoveValue(std::string_view name) {
    const auto found = FindByName(values_, name, ValueName);
    if (found != values_.end()) values_.erase(found);
}

const RegistryKey* RegistryKey::Subkey(std::string_view name) const {
    const auto found = FindByName(subkeys_, name, KeyName);
    return found == subkeys_.end() ? nullptr : &*found;
}

RegistryKey* RegistryKey::Subkey(std::string_view name) {
    const auto found = FindByName(subkeys_, name, KeyName);
    return found == subkeys_.end() ? nullptr : &*found;
}

RegistryKey& RegistryKey::EnsureSubkey(std::string_view name) {
    if (RegistryKey* existing = Subkey(name)) return *existing;
    return subkeys_.emplace_back(std::string(name));
}

void RegistryKey::RemoveSubkey(std::string_view name) {
    const auto found = FindByName(subkeys_, name, KeyName);
    if (found != subkeys_.end()) subkeys_.erase(found);
}

const RegistryKey* RegistryKey::Find(const std::vector<std::string>& path) const {
    const RegistryKey* key = this;
    for (const std::string& name : path) {
        key = key->Subkey(name);
        if (!key) return nullptr;
    }
    return key;
}

}  // namespace platform::com
