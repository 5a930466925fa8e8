#pragma once
// RegistryEdit: a list of changes to one hive, made in the order they were
// added and written as one transaction (ApplyRegistryEdit, registry.h):
// either all of them reach the hive file or none does.
//
// A registration builds one edit from its script: DeleteTree before the
// keys it replaces, CreateKey for keys without values, SetValue for the
// rest; an unregistration deletes the trees it owns.
//
// Threads: a plain value.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/registry_key.h"

namespace platform::com {

class RegistryEdit {
public:
    // Each adds one change and returns the edit. A path, name or text that
    // breaks the rules of registry_names.h, or the root ("") as the key,
    // makes the whole edit invalid. Setting a value or creating a key
    // creates the keys above it.
    RegistryEdit& CreateKey(std::string_view keyPath);
    // valueName "" is the key's default value.
    RegistryEdit& SetValue(std::string_view keyPath, std::string_view valueName, std::string_view text);
    RegistryEdit& DeleteValue(std::string_view keyPath, std::string_view valueName);
    // Removes the key and everything below it; nothing when it is missing.
    RegistryEdit& DeleteTree(std::string_view keyPath);
    // Removes the key when it has neither values nor subkeys at that point
    // of the edit (a parent that an unregistration may have emptied).
    RegistryEdit& DeleteKeyIfEmpty(std::string_view keyPath);

    bool Valid() const { return valid_; }
    bool Empty() const { return changes_.empty(); }

    // Makes the changes on a hive's root key; nothing for an invalid edit.
    void ApplyTo(RegistryKey& root) const;

private:
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteTree, DeleteKeyIfEmpty };
    struct Change {
        Kind kind;
        std::vector<std::string> path;
        std::string valueName;
        std::string text;
    };

    RegistryEdit& Add(Kind kind, std::string_view keyPath, std::string_view valueName, std::string_view text);

    std::vector<Change> changes_;
    bool valid_ = true;
};

}  // namespace platform::com
