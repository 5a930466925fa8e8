#pragma once
// A registry script compiled into the library: the keys one class or the
// application writes under the classes root, in order, each with its values
// and how unregistration treats it. Texts may hold the placeholders
// %MODULE% (the library's absolute path), %APPID% and %OLEMISC%, filled in
// by ScriptSubstitutions when the script is applied.
//
//   Kept      created when missing, never removed (a root others share)
//   Replaced  deleted with its subtree before it is written
//   Plain     written; removed with its subtree on unregistration

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/registry_edit.h"

namespace pellorin::module {

enum class KeyNote { Plain, Kept, Replaced };

struct ScriptValue {
    const char* name = nullptr;  // "" is the key's default value; null: no value
    const char* text = nullptr;
};

struct ScriptKey {
    const char* path;  // from the classes root, '\'-separated
    KeyNote note;
    std::array<ScriptValue, 2> values;  // no key of the scripts has more
};

struct RegistryScript {
    int id;
    std::span<const ScriptKey> keys;
};

// Placeholder and its text, as in {"%MODULE%", "/usr/lib/kvdsuite/libpellorin.so"}.
using ScriptSubstitutions = std::vector<std::pair<std::string_view, std::string>>;

// `text` with every placeholder replaced.
std::string Substitute(std::string_view text, const ScriptSubstitutions& substitutions);

// Adds the script's registration to `edit`: per key in order, the tree
// deleted first when Replaced, then the key and its values.
void AddRegistration(const RegistryScript& script, const ScriptSubstitutions& substitutions,
                     platform::com::RegistryEdit& edit);
// Adds the script's unregistration: every key that is not Kept deleted with
// its subtree.
void AddUnregistration(const RegistryScript& script, const ScriptSubstitutions& substitutions,
                       platform::com::RegistryEdit& edit);

}  // namespace pellorin::module
