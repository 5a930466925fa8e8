/*
 * Keeps each key's values and subkeys in sorted vectors. Names are found by a binary search with
 * NameLess, and a hit is confirmed by comparing without ASCII case. Inserts go at the lower bound
 * so the order holds. The non-const lookups reuse the const ones through const_cast.
 */
#include "platform/com/registry_key.h"

#include <algorithm>
#include <utility>

#include "platform/base/text.h"
#include "platform/com/registry_names.h"

namespace platform::com {
namespace {

// The first item whose name is not less than `name`; it holds `name` when
// the names compare equal without ASCII case.
template <typename Range, typename NameOf>
auto LowerBound(Range& range, std::string_view name, NameOf nameOf) {
    // The comparator takes the item first and the wanted name second, the order lower_bound uses
    // for a search by another type.
    return std::lower_bound(range.begin(), range.end(), name,
                            [&](const auto& item, std::string_view wanted) { return NameLess(nameOf(item), wanted); });
}

template <typename Range, typename NameOf>
auto FindByName(Range& range, std::string_view name, NameOf nameOf) {
    const auto found = LowerBound(range, name, nameOf);
    // The lower bound is only an insertion point: an absent name lands on the next larger one or
    // on the end, so equality is checked.
    if (found != range.end() && EqualsIgnoreAsciiCase(nameOf(*found), name)) return found;
    return range.end();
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
    const auto found = LowerBound(values_, name, ValueName);
    if (found != values_.end() && EqualsIgnoreAsciiCase(found->first, name)) {
        // Replacing keeps the stored name, so the case written first stays: setting "Path" after
        // "PATH" leaves the name "PATH".
        found->second = std::string(text);
    } else {
        values_.emplace(found, std::string(name), std::string(text));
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
    // The const_cast only drops a const this overload added, since the object itself is not const
    // here.
    return const_cast<RegistryKey*>(std::as_const(*this).Subkey(name));
}

RegistryKey& RegistryKey::EnsureSubkey(std::string_view name) {
    const auto found = LowerBound(subkeys_, name, KeyName);
    if (found != subkeys_.end() && EqualsIgnoreAsciiCase(found->Name(), name)) return *found;
    // Inserting may move the other subkeys, so earlier pointers into subkeys_ no longer hold.
    return *subkeys_.emplace(found, std::string(name));
}

void RegistryKey::RemoveSubkey(std::string_view name) {
    const auto found = FindByName(subkeys_, name, KeyName);
    if (found != subkeys_.end()) subkeys_.erase(found);
}

const RegistryKey* RegistryKey::Find(const std::vector<std::string>& path) const {
    const RegistryKey* key = this;
    for (const std::string& name : path) {
        key = key->Subkey(name);
        // A missing name at any level ends the walk.
        if (!key) return nullptr;
    }
    return key;
}

RegistryKey* RegistryKey::Find(const std::vector<std::string>& path) {
    return const_cast<RegistryKey*>(std::as_const(*this).Find(path));
}

}  // namespace platform::com
