/*
 * Records changes as key paths already split into names, and replays them in order onto a hive's
 * root key. Each builder checks its path, name and text. A breach clears one valid flag rather
 * than failing the call, so a chain of calls runs to its end and is judged once. ApplyTo then
 * makes no change at all for an invalid edit.
 */
#include "platform/com/registry_edit.h"

#include "platform/com/registry_names.h"

namespace platform::com {
namespace {

// The key at `path`, made with every key above it when missing.
RegistryKey& EnsurePath(RegistryKey& root, const std::vector<std::string>& path) {
    RegistryKey* key = &root;
    // Each step inserts only into the current key's own subkeys, so the pointer to that key stays
    // good.
    for (const std::string& name : path) key = &key->EnsureSubkey(name);
    return *key;
}

}  // namespace

RegistryEdit& RegistryEdit::CreateKey(std::string_view keyPath) { return Add(Kind::CreateKey, keyPath, {}, {}); }

RegistryEdit& RegistryEdit::SetValue(std::string_view keyPath, std::string_view valueName, std::string_view text) {
    if (!IsValidValueName(valueName) || !IsValidValueText(text)) valid_ = false;
    return Add(Kind::SetValue, keyPath, valueName, text);
}

RegistryEdit& RegistryEdit::DeleteValue(std::string_view keyPath, std::string_view valueName) {
    if (!IsValidValueName(valueName)) valid_ = false;
    return Add(Kind::DeleteValue, keyPath, valueName, {});
}

RegistryEdit& RegistryEdit::DeleteTree(std::string_view keyPath) { return Add(Kind::DeleteTree, keyPath, {}, {}); }

RegistryEdit& RegistryEdit::DeleteKeyIfEmpty(std::string_view keyPath) {
    return Add(Kind::DeleteKeyIfEmpty, keyPath, {}, {});
}

RegistryEdit& RegistryEdit::Add(Kind kind, std::string_view keyPath, std::string_view valueName,
                                std::string_view text) {
    // The root holds keys only: no values, and it cannot be removed.
    auto path = SplitKeyPath(keyPath);
    // A path that does not split, or one naming the root, is not recorded and marks the edit
    // invalid instead.
    if (!path || path->empty()) {
        valid_ = false;
        return *this;
    }
    changes_.push_back(Change{kind, std::move(*path), std::string(valueName), std::string(text)});
    return *this;
}

void RegistryEdit::ApplyTo(RegistryKey& root) const {
    if (!valid_) return;
    for (const Change& change : changes_) {
        switch (change.kind) {
        case Kind::CreateKey:
            EnsurePath(root, change.path);
            break;
        case Kind::SetValue:
            EnsurePath(root, change.path).SetValue(change.valueName, change.text);
            break;
        case Kind::DeleteValue:
            // When the key is missing there is nothing to remove, so DeleteValue never creates
            // keys.
            if (RegistryKey* key = root.Find(change.path)) key->RemoveValue(change.valueName);
            break;
        case Kind::DeleteTree:
        case Kind::DeleteKeyIfEmpty: {
            // Add never records an empty path, so dropping the last name leaves the parent's path;
            // for A\B\C the parent is A\B.
            const std::vector<std::string> parentPath(change.path.begin(), change.path.end() - 1);
            RegistryKey* parent = root.Find(parentPath);
            if (!parent) break;
            const RegistryKey* key = parent->Subkey(change.path.back());
            // A missing key goes on to RemoveSubkey, which then removes nothing.
            if (change.kind == Kind::DeleteKeyIfEmpty && key && (!key->Values().empty() || !key->Subkeys().empty())) {
                break;
            }
            parent->RemoveSubkey(change.path.back());
            break;
        }
        }
    }
}

}  // namespace platform::com
