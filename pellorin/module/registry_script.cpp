/*
 * Applies a compiled RegistryScript to a RegistryEdit. Substitute expands placeholders in key
 * paths and value texts. AddRegistration queues each key's deletion (for Replaced keys), its
 * creation and its values in table order, and AddUnregistration queues tree deletions for every
 * key that is not Kept.
 */
#include "pellorin/module/registry_script.h"

namespace pellorin::module {

// Scans left to right. At each '%' the substitutions are tried in vector order, and the first
// placeholder that matches at that position wins. A '%' that matches nothing is copied as it is,
// and inserted text is never rescanned. Example: "%MODULE%, 102" with {"%MODULE%", "/a.so"} gives
// "/a.so, 102".
std::string Substitute(std::string_view text, const ScriptSubstitutions& substitutions) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == '%') {
            for (const auto& [placeholder, value] : substitutions) {
                if (text.substr(at, placeholder.size()) == placeholder) {
                    out += value;
                    at += placeholder.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

void AddRegistration(const RegistryScript& script, const ScriptSubstitutions& substitutions,
                     platform::com::RegistryEdit& edit) {
    for (const ScriptKey& key : script.keys) {
        const std::string path = Substitute(key.path, substitutions);
        // Deleting before CreateKey means subkeys left by an earlier registration do not survive
        // under a Replaced key.
        if (key.note == KeyNote::Replaced) edit.DeleteTree(path);
        edit.CreateKey(path);
        for (const ScriptValue& value : key.values) {
            // A null name marks an unused slot. An empty name writes the key's default value.
            if (value.name) edit.SetValue(path, value.name, Substitute(value.text, substitutions));
        }
    }
}

void AddUnregistration(const RegistryScript& script, const ScriptSubstitutions& substitutions,
                       platform::com::RegistryEdit& edit) {
    for (const ScriptKey& key : script.keys) {
        if (key.note != KeyNote::Kept) edit.DeleteTree(Substitute(key.path, substitutions));
    }
}

}  // namespace pellorin::module
